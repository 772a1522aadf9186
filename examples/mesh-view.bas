' Mesh view: the spaceship of assets\ship.x (made by assets/make_ship.py) in a lit scene; the
' left and right arrow keys turn it about its up axis, up and down about its side axis.
DIM w AS WINDOW
DIM scene, camera, ship, sun, r AS INT
DIM width, height, x, y, running AS INT
DIM bounds[6] AS FLOAT

SUB turn(ax AS FLOAT, ay AS FLOAT, angle AS FLOAT)
  r = OBJECTOP(ship, OBJ_ADDROTATION, ax, ay, 0, angle)
  RENDER scene, camera
  FLIP w
END SUB

SUB events()
  SELECT CASE EVENTMESSAGE
    CASE WM_KEYDOWN
      SELECT CASE EVENTPARAM1
        CASE &H25  ' left arrow
          turn(0, 1, 0.2)
          PRINT "left"
        CASE &H27  ' right arrow
          turn(0, 1, -0.2)
          PRINT "right"
        CASE &H26  ' up arrow
          turn(1, 0, 0.2)
          PRINT "up"
        CASE &H28  ' down arrow
          turn(1, 0, -0.2)
          PRINT "down"
      END SELECT
    CASE EVENT_IDLE
      FLIP w
    CASE EVENT_CLOSE
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 480, 360, 0, 0, "Mesh view", events)
CLIENTSIZE w, x, y, width, height
IF OPEN3D(w, width, height) <> 0 THEN
  PRINT "no 3D screen"
  END
END IF
scene = MAKESCENE(w)
camera = MAKECAMERA(scene)
r = OBJECTOP(scene, OBJ_SETBACKGROUND, 0.1, 0.1, 0.15)
r = OBJECTOP(scene, OBJ_SETLIGHTCOLOR, 0.3, 0.3, 0.3)
sun = MAKELIGHT(scene, D3DRMLIGHT_DIRECTIONAL, 1, 1, 1)
r = OBJECTOP(sun, OBJ_SETORIENTATION, 0, -1, -1, 1, 0, 1, 0)
ship = MAKEMESH(scene, 2)
r = OBJECTOP(ship, OBJ_LOADMESH, "assets\ship.x", 0)
r = OBJECTOP(ship, OBJ_GETBOX, bounds)
PRINT "ship from ", ROUND(bounds[0]), ", ", ROUND(bounds[1]), ", ", ROUND(bounds[2]), " to ", ROUND(bounds[3]), ", ", ROUND(bounds[4]), ", ", ROUND(bounds[5])
' Seen from above and to the side.
r = OBJECTOP(ship, OBJ_ADDROTATION, 0, 1, 0, 2.2)
r = OBJECTOP(ship, OBJ_ADDROTATION, 1, 0, 0, 0.4)
RENDER scene, camera
WHILE running
  WAITEVENT
WEND
CLOSEWINDOW w
PRINT "goodbye"
END
