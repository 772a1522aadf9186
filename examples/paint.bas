' Paint: drag with the left button to draw; the right button takes the next colour of the
' palette, the keys 1 to 9 choose the pen's width and C clears the window. The caption names
' the colour and the width; the close box ends the program.
DIM w AS WINDOW
DIM running, drawing, colour, pen AS INT
DIM fromx, fromy, x, y AS INT
DIM palette[6] AS INT
DIM names[6] AS STRING

SUB choosePen()
  ' PENSTYLE sets the width of the pens made from now on; DRAWCOLOR makes one at once.
  PENSTYLE w, 0, pen
  DRAWCOLOR w, palette[colour]
  SETCAPTION w, "Paint: " + names[colour] + ", width" + STR$(pen)
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE WM_LBUTTONDOWN
      drawing = 1
      fromx = EVENTX
      fromy = EVENTY
      MOVETO w, fromx, fromy
    CASE WM_MOUSEMOVE
      ' LINE with one point goes on from the current position, so the strokes join up
      ' however few moves the system reports.
      IF drawing THEN LINE w, EVENTX, EVENTY
    CASE WM_LBUTTONUP
      IF drawing THEN
        x = EVENTX
        y = EVENTY
        LINE w, x, y
        PRINT "stroke from ", fromx, fromy, "to ", x, y
      END IF
      drawing = 0
    CASE WM_RBUTTONDOWN
      colour = (colour + 1) MOD 6
      choosePen
      PRINT "colour ", names[colour]
    CASE WM_KEYDOWN
      IF EVENTPARAM1 >= ASC("1") AND EVENTPARAM1 <= ASC("9") THEN
        pen = EVENTPARAM1 - ASC("0")
        choosePen
        PRINT "width ", pen
      END IF
      IF EVENTPARAM1 = ASC("C") THEN
        BACKCOLOR w, RGB(255, 255, 255)
        PRINT "cleared"
      END IF
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

LET palette[0] = RGB(0, 0, 0), RGB(255, 0, 0), RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 160, 0), RGB(160, 0, 160)
LET names[0] = "black", "red", "green", "blue", "orange", "purple"
pen = 1
running = OPENWINDOW(w, 100, 100, 420, 320, 0, 0, "Paint", onEvent)
BACKCOLOR w, RGB(255, 255, 255)
choosePen
WHILE running
  WAITEVENT
WEND
PRINT "goodbye"
END
