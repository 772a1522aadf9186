' G1: 300 frames of 200 colour-keyed 32 x 32 sprites, each frame cleared, drawn and shown.
DIM w AS WINDOW
DIM sprite, frame, i AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "G1", events)
OPENSCREEN(w, 640, 480)
sprite = LOADSPRITE(w, APPDIR$ + "\sprite.bmp", 32, 32, 1, RGB(255, 0, 255))
LOADTILES(w, APPDIR$ + "\tiles.bmp", 32, 32, 0)
FOR frame = 0 TO 299
  CLEARSCREEN w, 0
  FOR i = 0 TO 199
    MOVESPRITE sprite, (i * 37 + frame * 3) MOD 608, (i * 53 + frame * 2) MOD 448
    DRAWSPRITE w, sprite
  NEXT i
  FLIP w, 1
NEXT frame
PRINT POINT(w, 372, 409), POINT(w, 364, 413)
CLOSEWINDOW w
