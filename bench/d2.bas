' D2: 100,000 short lines, each with its own colour, drawn with LINE in a buffered window.
DIM w AS WINDOW
DIM i, x, y AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "D2", events)
FOR i = 0 TO 99999
  x = (i * 7) MOD 390
  y = (i * 13) MOD 290
  LINE w, x, y, x + 1 + i MOD 10, y + i MOD 7, i * 167
NEXT i
x = (99999 * 7) MOD 390
y = (99999 * 13) MOD 290
PRINT POINT(w, x, y), POINT(w, (99998 * 7) MOD 390, (99998 * 13) MOD 290),
PRINT POINT(w, (99997 * 7) MOD 390, (99997 * 13) MOD 290), POINT(w, 200, 150)
CLOSEWINDOW w
