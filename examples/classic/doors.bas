' 100 doors: pass k toggles every k-th door; the doors left open are the squares.
DIM isopen[101] AS INT
FOR pass = 1 TO 100
  FOR door = pass TO 100 STEP pass
    isopen[door] = 1 - isopen[door]
  NEXT
NEXT
FOR door = 1 TO 100
  IF isopen[door] THEN PRINT door;
NEXT
PRINT
