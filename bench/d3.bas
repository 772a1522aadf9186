' D3: a 32 x 32 bitmap (the resource D3 that the benchmark attaches) drawn 10,000 times with
' DRAWIMAGE at moving places in a buffered window.
DIM w AS WINDOW
DIM i, b AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "D3", events)
b = LOADIMAGE("D3", 0)
FOR i = 0 TO 9999
  DRAWIMAGE w, b, 0, (i * 7) MOD 600, (i * 13) MOD 440, 32, 32
NEXT i
FREEIMAGE b, 0
PRINT POINT(w, 393, 187), POINT(w, 424, 218), POINT(w, 403, 197), POINT(w, 620, 470)
CLOSEWINDOW w
