' An MDI frame with three documents: the commands of its Window menu reach the frame's
' handler as menu events that name the active document, and the frame's close box ends
' the program.
DIM frame AS WINDOW
DIM doc1 AS WINDOW
DIM doc2 AS WINDOW
DIM doc3 AS WINDOW
DIM running AS INT

SUB onFrame()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_MENU
      PRINT "menu ", EVENTMENUID, " names ", GETCAPTION$(CURRENTWINDOW)
    CASE EVENT_CLOSE
      CLOSEWINDOW frame
      running = 0
  END SELECT
END SUB

SUB onDocument()
END SUB

running = OPENWINDOW(frame, 50, 50, 480, 360, WINDOW_MDIFRAME, 0, "MDI demo", onFrame)
OPENWINDOW(doc1, 0, 0, 200, 120, 0, frame, "document 1", onDocument)
OPENWINDOW(doc2, 0, 0, 200, 120, 0, frame, "document 2", onDocument)
OPENWINDOW(doc3, 0, 0, 200, 120, 0, frame, "document 3", onDocument)
WHILE running
  WAITEVENT
WEND
PRINT "frame closed"
