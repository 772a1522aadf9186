' G3 with our own rasteriser (the benchmark runner turns Wine's Direct3D off for this program
' alone, so the 3D engine finds no device): a sphere of 64 segments (8,064 triangles) lit by one directional light and turned a
' little each frame, 200 frames on a 640 x 480 windowed 3D screen. Prints the triangles of a
' frame and the frames drawn, or what went wrong instead (which the benchmark runner reports as
' a wrong output).
DIM w AS WINDOW
DIM scene, camera, ball, sun, r, frames AS INT
CONST SEGMENTS = 64
CONST FRAMES_DRAWN = 200
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "G3", events)
IF OPEN3D(w, 640, 480) <> 0 THEN
  PRINT "no 3D screen"
  END
END IF
scene = MAKESCENE(w)
camera = MAKECAMERA(scene)
r = OBJECTOP(scene, OBJ_SETLIGHTCOLOR, 0.2, 0.2, 0.2)
sun = MAKELIGHT(scene, D3DRMLIGHT_DIRECTIONAL, 1, 1, 1)
r = OBJECTOP(sun, OBJ_SETORIENTATION, 0, 1, -1, 1, 0, 1, 0)
ball = MAKEMESH(scene, 0, 4, SEGMENTS)
RENDERQUALITY w, D3DRMSHADE_GOURAUD OR D3DRMLIGHT_ON OR D3DRMFILL_SOLID
FOR frames = 1 TO FRAMES_DRAWN
  r = OBJECTOP(ball, OBJ_ADDROTATION, 0, 1, 0, 0.05)
  RENDER scene, camera
  FLIP w, 1
NEXT frames
IF POINT(w, 320, 240) = POINT(w, 2, 2) THEN
  PRINT "no sphere"
ELSE
  PRINT 2 * SEGMENTS * (SEGMENTS - 1), " ", FRAMES_DRAWN
END IF
CLOSEWINDOW w
