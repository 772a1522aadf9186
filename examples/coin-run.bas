' Coin run: walk along the path with the arrow keys and pick up the coins; lava sends you back
' to the start. The level is wider than the window and scrolls with you. The frame loop runs
' on the idle events of the window's DirectX screen. Escape or the close box ends the game,
' which then prints the score, the frames drawn and where you stood.
' The pictures and the level come from assets\make_assets.py.
CONST GRASS = 0, PATH = 1, LAVA = 2
CONST TILE = 32, VIEWW = 640, VIEWH = 480, SPEED = 4, COINS = 10
CONST STARTX = 64, STARTY = 224
CONST KEYESCAPE = 27, KEYLEFT = 37, KEYUP = 38, KEYRIGHT = 39, KEYDOWN = 40
DIM w AS WINDOW
DIM hero, score, frames, steps, done AS INT
DIM px, py, viewx, levelw AS INT
DIM coin[COINS], coinx[COINS], coiny[COINS] AS INT
DIM folder AS STRING

SUB showScore()
  SETCAPTION w, "Coin run: score" + STR$(score)
END SUB

' The player and the view: the view follows the player and stops at the level's ends.
SUB walk()
  DIM dx, dy AS INT
  IF KEYSTATE(KEYLEFT) < 0 THEN dx = -SPEED
  IF KEYSTATE(KEYRIGHT) < 0 THEN dx = SPEED
  IF KEYSTATE(KEYUP) < 0 THEN dy = -SPEED
  IF KEYSTATE(KEYDOWN) < 0 THEN dy = SPEED
  px = MIN(MAX(px + dx, TILE), levelw - 2 * TILE)
  py = MIN(MAX(py + dy, TILE), VIEWH - 2 * TILE)
  IF dx <> 0 OR dy <> 0 THEN steps = steps + 1
  IF dx < 0 THEN SETSPRITE hero, SPRITE_DRAWMODE, DRAWMODE_MIRRORX_KEYED
  IF dx > 0 THEN SETSPRITE hero, SPRITE_DRAWMODE, DRAWMODE_COPY_KEYED
  SETSPRITE hero, SPRITE_FRAME, (steps / 4) MOD 4
  viewx = MIN(MAX(px - VIEWW / 2, 0), levelw - VIEWW)
  SETMAPPOS w, viewx, 0
  MOVESPRITE hero, px - viewx, py
END SUB

' Sprites are placed on the screen, so the coins move against the view.
SUB placeCoins()
  DIM i, taken AS INT
  FOR i = 0 TO COINS - 1
    IF coin[i] THEN
      MOVESPRITE coin[i], coinx[i] - viewx, coiny[i]
      SETSPRITE coin[i], SPRITE_FRAME, (frames / 6 + i) MOD 4
      IF COLLIDE(hero, coin[i], 1) THEN
        ' DELETESPRITE clears a plain INT variable, not an array element.
        taken = coin[i]
        DELETESPRITE w, taken
        coin[i] = 0
        score = score + 1
        showScore
      END IF
    END IF
  NEXT i
END SUB

SUB frame()
  walk
  IF TOUCHESTILE(w, hero, LAVA) THEN
    px = STARTX
    py = STARTY
    walk
  END IF
  placeCoins
  DRAWMAP w
  DRAWSPRITES w
  FLIP w
  frames = frames + 1
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_IDLE
      frame
    CASE WM_KEYDOWN
      IF EVENTPARAM1 = KEYESCAPE THEN done = 1
    CASE EVENT_CLOSE
      done = 1
  END SELECT
END SUB

SUB start()
  DIM i AS INT
  ' The coins go first, so that the player, loaded last, is drawn over them.
  FOR i = 0 TO COINS - 1
    coin[i] = LOADSPRITE(w, folder + "coin.bmp", 16, 16, 4, RGB(255, 0, 255))
    coinx[i] = (6 + 5 * i) * TILE + 8
    coiny[i] = STARTY + 8
  NEXT i
  hero = LOADSPRITE(w, folder + "hero.bmp", 32, 32, 4, RGB(255, 0, 255))
  levelw = MAPWIDTH(w) * TILE
  px = STARTX
  py = STARTY
  walk
  showScore
  WAITUNTIL done
  PRINT "score ", score
  PRINT "frames ", frames
  PRINT "x ", px
END SUB

folder = APPDIR$ + "\assets\"
' The window's frame and caption come on top of a client area of about the screen's size.
OPENWINDOW(w, 40, 40, VIEWW + 6, VIEWH + 25, 0, 0, "Coin run", onEvent)
IF OPENSCREEN(w, VIEWW, VIEWH) < 0 THEN
  PRINT "no DirectX screen"
ELSEIF LOADTILES(w, folder + "tiles.bmp", TILE, TILE, 0) = 0 OR LOADMAP(w, folder + "level.map") = 0 THEN
  PRINT "the tiles or the level are missing from "; folder
ELSE
  start
END IF
CLOSEWINDOW w
END
