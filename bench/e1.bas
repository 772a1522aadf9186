' E1: event delivery: a window posts itself 100,000 messages, one after the other, and its
' handler counts them.
DECLARE FUNCTION PostMessageA LIB "user32.dll" (h AS INT, m AS INT, w AS INT, l AS INT) AS INT
DIM w AS WINDOW
DIM h, count, sent AS INT
SUB events
  IF EVENTMESSAGE = WM_USER THEN
    count = count + 1
    IF sent < 100000 THEN
      sent = sent + 1
      PostMessageA(h, WM_USER, 0, 0)
    END IF
  END IF
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "E1", events)
h = w
sent = 1
PostMessageA(h, WM_USER, 0, 0)
WHILE count < 100000
  WAITEVENT
WEND
CLOSEWINDOW w
PRINT count
