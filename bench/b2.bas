' B2: nested loops with a test.
DIM i, j, c AS INT
c = 0
FOR i = 1 TO 2000
  FOR j = 1 TO 2000
    IF (i + j) MOD 3 = 0 THEN c = c + 1
  NEXT j
NEXT i
PRINT c
