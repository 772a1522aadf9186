' D1: 100,000 pixels, each of its own colour, set with PSET in a buffered window.
DIM w AS WINDOW
DIM i AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "D1", events)
FOR i = 0 TO 99999
  PSET w, (i * 7) MOD 400, i \ 400, i * 167
NEXT i
PRINT POINT(w, 0, 0), POINT(w, 399, 249), POINT(w, 123, 45), POINT(w, 200, 100)
CLOSEWINDOW w
