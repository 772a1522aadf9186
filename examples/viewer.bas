' Viewer: asks for a picture (BMP, GIF, JPEG or PNG) and shows it stretched over the whole
' window, drawn again whenever the window changes size. P prints the window; the close box
' ends the program.
DIM w AS WINDOW
DIM running, picture AS INT
DIM path AS STRING

SUB show()
  DIM x, y, wide, high AS INT
  CLIENTSIZE w, x, y, wide, high
  BACKCOLOR w, RGB(255, 255, 255)
  ' A picture of 0 draws nothing: before one is loaded the window is only cleared.
  DRAWIMAGE w, picture, 4, 0, 0, wide, high
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_SIZE
      show
    CASE WM_KEYDOWN
      IF EVENTPARAM1 = ASC("P") THEN
        PRINTWINDOW w
        PRINT "printed"
      END IF
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 400, 300, 0, 0, "Viewer", onEvent)
path = FILEDIALOG$("Open a picture", w, 1, "Pictures|*.bmp;*.gif;*.jpg;*.png|All files|*.*||", "", 0, APPDIR$)
IF path <> "" THEN picture = LOADIMAGE(path, 4)
IF picture = 0 THEN
  PRINT "no picture"
  CLOSEWINDOW w
  END
END IF
PRINT "showing ", MID$(path, LEN(APPDIR$) + 1)
SETCAPTION w, "Viewer - " + MID$(path, LEN(APPDIR$) + 1)
show
WHILE running
  WAITEVENT
WEND
FREEIMAGE picture, 4
PRINT "goodbye"
