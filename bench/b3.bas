' B3: a growing string and a substring test.
DIM s AS STRING * 20000
DIM i, c AS INT
c = 0
FOR i = 1 TO 20000
  s = s + "x"
  IF MID$(s, FIX(LEN(s) / 2) + 1, 1) = "x" THEN c = c + 1
NEXT i
PRINT LEN(s), c
