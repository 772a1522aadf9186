' Solar: a sun, a planet and its moon as a hierarchy of frames. The planet's pivot turns
' about the sun, the moon's pivot is a child of the planet and turns about it, so the moon
' follows the planet round the sun. Before the clock runs, the program turns the scene by
' hand and prints where the planet and the moon are.
DIM w AS WINDOW
DIM scene, camera, sun, lamp, orbit, planet, moonOrbit, moon, r AS INT
DIM width, height, x, y, running, last AS INT
DIM p[3] AS FLOAT

SUB where(title AS STRING, thing AS INT)
  r = OBJECTOP(thing, OBJ_GETPOSITION, scene, p)
  PRINT title, " at ", ROUND(p[0]), ", ", ROUND(p[1]), ", ", ROUND(p[2])
END SUB

SUB events()
  DIM now AS INT
  SELECT CASE EVENTMESSAGE
    CASE EVENT_IDLE
      now = MILLISECONDS()
      ADVANCETIME w, (now - last) / 1000.0
      last = now
      FLIP w
    CASE EVENT_CLOSE
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 480, 360, 0, 0, "Solar", events)
CLIENTSIZE w, x, y, width, height
IF OPEN3D(w, width, height) <> 0 THEN
  PRINT "no 3D screen"
  END
END IF
scene = MAKESCENE(w)
camera = MAKECAMERA(scene)
' The camera looks down on the plane of the orbits from above and behind.
r = OBJECTOP(camera, OBJ_SETPOSITION, scene, 0, 14, -22)
r = OBJECTOP(camera, OBJ_SETORIENTATION, scene, 0, -14, 22, 0, 1, 0)
r = OBJECTOP(scene, OBJ_SETLIGHTCOLOR, 0.15, 0.15, 0.15)
' The sun glows on its own and lights the others from its centre.
sun = MAKEMESH(scene, 0, 2, 20)
r = OBJECTOP(sun, OBJ_SETCOLOR, 1, 0.8, 0.1)
DIM glow[10] AS FLOAT
glow[4] = 1
glow[5] = 0.7
glow[6] = 0
r = OBJECTOP(sun, OBJ_SETMATERIAL, glow)
lamp = MAKELIGHT(scene, D3DRMLIGHT_POINT, 1, 1, 0.9)
orbit = MAKEMESH(scene, 2)
planet = MAKEMESH(orbit, 0, 0.8, 16)
r = OBJECTOP(planet, OBJ_SETPOSITION, 0, 8, 0, 0)
r = OBJECTOP(planet, OBJ_SETCOLOR, 0.2, 0.5, 1)
moonOrbit = MAKEMESH(planet, 2)
moon = MAKEMESH(moonOrbit, 0, 0.3, 12)
r = OBJECTOP(moon, OBJ_SETPOSITION, 0, 2, 0, 0)
' A quarter turn of the planet's orbit, and a half turn of the moon's about the planet.
r = OBJECTOP(orbit, OBJ_ADDROTATION, 0, 1, 0, 1.5707963)
r = OBJECTOP(moonOrbit, OBJ_ADDROTATION, 0, 1, 0, 3.1415927)
where("planet", planet)
where("moon", moon)
' Then the clock: the planet goes round in about 12 seconds, the moon in about 3.
r = OBJECTOP(orbit, OBJ_SETROTATION, 0, 0, 1, 0, 0.5)
r = OBJECTOP(moonOrbit, OBJ_SETROTATION, 0, 0, 1, 0, 2)
RENDERQUALITY w, D3DRMSHADE_GOURAUD OR D3DRMLIGHT_ON OR D3DRMFILL_SOLID
last = MILLISECONDS()
WHILE running
  WAITEVENT
WEND
CLOSEWINDOW w
PRINT "goodbye"
END
