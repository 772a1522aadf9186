' G2: 300 frames of a 640 x 480 view of 32 x 32 tiles over a 40 x 30 map that wraps, the view
' moved 3 pixels right and 2 down before each frame.
DIM w AS WINDOW
DIM sprite, frame, col, row AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "G2", events)
OPENSCREEN(w, 640, 480)
sprite = LOADSPRITE(w, APPDIR$ + "\sprite.bmp", 32, 32, 1, RGB(255, 0, 255))
LOADTILES(w, APPDIR$ + "\tiles.bmp", 32, 32, 0)
MAKEMAP w, 40, 30, 0, 1
FOR row = 0 TO 29
  FOR col = 0 TO 39
    SETCELL w, col, row, (col + row) MOD 4
  NEXT col
NEXT row
FOR frame = 0 TO 299
  SCROLLMAP w, MAP_RIGHT, 3
  SCROLLMAP w, MAP_DOWN, 2
  DRAWMAP w
  FLIP w, 1
NEXT frame
PRINT POINT(w, 0, 0), POINT(w, 639, 479)
CLOSEWINDOW w
