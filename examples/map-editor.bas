' Map editor: the keys 1 to 4 choose a tile (grass, path, lava, stone), a click with the left
' button puts it in the cell under the pointer, S saves the map as editor.map beside the
' program and L loads that file again. The caption names the tile and what was done last;
' the close box ends the program. The tiles come from assets\make_assets.py.
CONST TILE = 32, COLUMNS = 20, ROWS = 13
CONST KEYS = 83, KEYL = 76
DIM w AS WINDOW
DIM chosen, done AS INT
DIM names[4] AS STRING
DIM folder, mapfile AS STRING

SUB show(action AS STRING)
  DRAWMAP w
  ' Unscaled: a pixel of the client area is a pixel of the map.
  FLIP w, 1, 0
  SETCAPTION w, "Map editor: " + names[chosen] + action
END SUB

SUB place(x AS INT, y AS INT)
  DIM col, row AS INT
  col = x / TILE
  row = y / TILE
  IF col < COLUMNS AND row < ROWS THEN
    SETCELL w, col, row, chosen
    PRINT "put ", names[chosen], " at ", col, row
    show("")
  END IF
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE WM_LBUTTONDOWN
      place(EVENTX, EVENTY)
    CASE WM_KEYDOWN
      IF EVENTPARAM1 >= ASC("1") AND EVENTPARAM1 <= ASC("4") THEN
        chosen = EVENTPARAM1 - ASC("1")
        show("")
      END IF
      IF EVENTPARAM1 = KEYS THEN
        IF SAVEMAP(w, mapfile) THEN
          PRINT "saved editor.map"
          show(" - saved")
        ELSE
          show(" - not saved")
        END IF
      END IF
      IF EVENTPARAM1 = KEYL THEN
        IF LOADMAP(w, mapfile) THEN
          PRINT "loaded editor.map"
          show(" - loaded")
        ELSE
          show(" - no editor.map")
        END IF
      END IF
    CASE EVENT_CLOSE
      done = 1
  END SELECT
END SUB

LET names[0] = "grass", "path", "lava", "stone"
folder = APPDIR$ + "\assets\"
mapfile = APPDIR$ + "\editor.map"
' The window is a little larger than the screen, so that its client area holds all of it.
OPENWINDOW(w, 40, 40, COLUMNS * TILE + 16, ROWS * TILE + 40, 0, 0, "Map editor", onEvent)
IF OPENSCREEN(w, COLUMNS * TILE, ROWS * TILE) < 0 THEN
  PRINT "no DirectX screen"
ELSEIF LOADTILES(w, folder + "tiles.bmp", TILE, TILE, 0) = 0 THEN
  PRINT "the tiles are missing from "; folder
ELSE
  MAKEMAP w, COLUMNS, ROWS, 0
  show("")
  WAITUNTIL done
END IF
CLOSEWINDOW w
PRINT "goodbye"
END
