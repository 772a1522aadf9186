' Colours and fonts of controls: a label and an edit, two buttons that give both of them new
' colours with CONTROLCOLOR and one that gives them a larger font with SETFONT. After each
' change the program reads back, through the system's own functions, the colour the label
' now shows or the height of its font, and it ends at its close box.
DECLARE FUNCTION GetDlgItem LIB "user32.dll" (h AS INT, id AS INT) AS INT
DECLARE FUNCTION UpdateWindow LIB "user32.dll" (h AS INT) AS INT
DECLARE FUNCTION GetDC LIB "user32.dll" (h AS INT) AS INT
DECLARE FUNCTION FreeDC LIB "user32.dll" ALIAS "ReleaseDC" (h AS INT, dc AS INT) AS INT
DECLARE FUNCTION GetPixel LIB "gdi32.dll" (dc AS INT, x AS INT, y AS INT) AS INT
DECLARE FUNCTION SendMessageA LIB "user32.dll" (h AS INT, m AS INT, w AS INT, l AS INT) AS INT
TYPE FONTSTART
  height AS INT
END TYPE
DECLARE FUNCTION GetFontStart LIB "gdi32.dll" ALIAS "GetObjectA" (f AS INT, n AS INT, start AS FONTSTART) AS INT
DIM w AS WINDOW
DIM running AS INT

' The colour of the label's bottom right corner, where no letter reaches.
FUNCTION labelColour() AS STRING
  DIM h, tag, dc, colour AS INT
  h = w
  tag = GetDlgItem(h, 1 + 2024)
  UpdateWindow(tag)
  dc = GetDC(tag)
  colour = GetPixel(dc, 199, 23)
  FreeDC(tag, dc)
  RETURN HEX$(colour)
END FUNCTION

' The height of the label's font, as the font describes it (negative: the letters' height).
FUNCTION labelFontHeight() AS INT
  DIM h AS INT
  DIM font AS FONTSTART
  h = w
  GetFontStart(SendMessageA(GetDlgItem(h, 1 + 2024), &H31, 0, 0), 4, font)
  RETURN font.height
END FUNCTION

SUB refont()
  SETFONT w, "Arial", 14, 700, 0, 1
  SETFONT w, "Arial", 14, 700, 0, 2
  PRINT "label font height ", labelFontHeight()
END SUB

SUB recolour(text AS INT, background AS INT)
  CONTROLCOLOR w, 1, text, background
  CONTROLCOLOR w, 2, text, background
  PRINT "label background ", labelColour()
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_CONTROL
      IF EVENTCONTROLID = 3 THEN recolour(&HFFFFFF, &HC00000)
      IF EVENTCONTROLID = 4 THEN recolour(&H000000, &H80FFFF)
      IF EVENTCONTROLID = 5 THEN refont()
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 240, 200, 0, 0, "Colours", onEvent)
ADDCONTROLS w, "T,A label,10,10,200,24,0,1", "E,an edit,10,40,200,24,0,2"
ADDCONTROLS w, "B,Navy,10,80,80,26,0,3", "B,Yellow,100,80,80,26,0,4", "B,Larger,10,115,80,26,0,5"
PRINT "label background ", labelColour()
WHILE running
  WAITEVENT
WEND
PRINT "goodbye"
END
