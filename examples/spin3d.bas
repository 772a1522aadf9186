' Spin 3D: a lit box turning on its own and a sphere orbiting it (a child of an empty pivot
' frame), moved by the clock from idle events. A click picks the object under the mouse with
' a ray from the camera through the clicked point and gives it the next colour.
DIM w AS WINDOW
DIM scene, camera, box, pivot, ball, sun, r AS INT
DIM width, height, x, y, running, colour AS INT
DIM last AS INT

' The next of four colours for a picked object.
SUB recolour(thing AS INT)
  colour = (colour + 1) MOD 4
  SELECT CASE colour
    CASE 0
      r = OBJECTOP(thing, OBJ_SETCOLOR, 0.7, 0.7, 0.7)
    CASE 1
      r = OBJECTOP(thing, OBJ_SETCOLOR, 1, 0.3, 0.2)
    CASE 2
      r = OBJECTOP(thing, OBJ_SETCOLOR, 0.2, 0.9, 0.3)
    CASE 3
      r = OBJECTOP(thing, OBJ_SETCOLOR, 0.3, 0.5, 1)
  END SELECT
END SUB

' The ray from the camera through client point (cx, cy): the field of view is 0.5 at distance
' 1 across the wider side of the screen.
SUB pick(cx AS INT, cy AS INT)
  DIM dx, dy AS FLOAT
  DIM hit AS INT
  dx = (cx - width / 2) / (width / 2) * 0.5
  dy = (height / 2 - cy) / (width / 2) * 0.5
  hit = OBJECTOP(camera, OBJ_RAYPICK, camera, dx, dy, 1, 0, 0, 0)
  IF hit = box THEN PRINT "picked the box"
  IF hit = ball THEN PRINT "picked the ball"
  IF hit = 0 THEN PRINT "missed"
  IF hit <> 0 THEN recolour(hit)
END SUB

SUB events()
  DIM now AS INT
  SELECT CASE EVENTMESSAGE
    CASE EVENT_IDLE
      now = MILLISECONDS()
      ADVANCETIME w, (now - last) / 1000.0
      last = now
      FLIP w
    CASE WM_LBUTTONDOWN
      pick(EVENTX, EVENTY)
    CASE EVENT_CLOSE
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 480, 360, 0, 0, "Spin 3D", events)
CLIENTSIZE w, x, y, width, height
IF OPEN3D(w, width, height) <> 0 THEN
  PRINT "no 3D screen"
  END
END IF
scene = MAKESCENE(w)
camera = MAKECAMERA(scene)
r = OBJECTOP(scene, OBJ_SETBACKGROUND, 0, 0, 0.2)
r = OBJECTOP(scene, OBJ_SETLIGHTCOLOR, 0.25, 0.25, 0.25)
sun = MAKELIGHT(scene, D3DRMLIGHT_DIRECTIONAL, 1, 1, 0.9)
r = OBJECTOP(sun, OBJ_SETORIENTATION, 0, 1, -1, 1, 0, 1, 0)
box = MAKEMESH(scene, 1, 2, 2, 2)
r = OBJECTOP(box, OBJ_SETROTATION, 0, 1, 1, 0, 0.8)
' The pivot turns about an axis tilted from the view, so the ball never crosses the box's
' middle; the ball sits 3.5 from it.
pivot = MAKEMESH(scene, 2)
r = OBJECTOP(pivot, OBJ_SETROTATION, 0, 0.3, 0, 1, 1.5)
ball = MAKEMESH(pivot, 0, 0.6, 16)
r = OBJECTOP(ball, OBJ_SETPOSITION, 0, 3.5, 0, 0)
r = OBJECTOP(ball, OBJ_SETCOLOR, 1, 0.8, 0.2)
RENDERQUALITY w, D3DRMSHADE_GOURAUD OR D3DRMLIGHT_ON OR D3DRMFILL_SOLID
last = MILLISECONDS()
WHILE running
  WAITEVENT
WEND
CLOSEWINDOW w
PRINT "goodbye"
END
