' G0: start-up of the graphics benchmarks: the window, its screen, the sprite and the tiles
' loaded (beside the program, written by run_bench.py) and one cleared frame.
DIM w AS WINDOW
DIM sprite AS INT
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "G0", events)
OPENSCREEN(w, 640, 480)
sprite = LOADSPRITE(w, APPDIR$ + "\sprite.bmp", 32, 32, 1, RGB(255, 0, 255))
LOADTILES(w, APPDIR$ + "\tiles.bmp", 32, 32, 0)
CLEARSCREEN w, 0
FLIP w, 1
PRINT POINT(w, 0, 0)
CLOSEWINDOW w
