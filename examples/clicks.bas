' Clicks and keys: a window that prints the client position of every left click and the
' code of every key, shows how many clicks it has had in its caption, and ends when its
' close box is clicked.
DIM w AS WINDOW
DIM clicks AS INT
DIM running AS INT

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE WM_LBUTTONDOWN
      clicks = clicks + 1
      PRINT "click at ", EVENTX, ", ", EVENTY
      SETCAPTION w, "clicks:" + STR$(clicks)
    CASE WM_KEYDOWN
      PRINT "key ", EVENTPARAM1
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 320, 200, 0, 0, "clicks: 0", onEvent)
WHILE running
  WAITEVENT
WEND
PRINT "goodbye after ", clicks, " clicks"
END
