' B3: a growing string and a substring test, in rounds.
DIM s AS STRING * 40000
DIM i, c, r, rounds AS INT
rounds = 10
c = 0
FOR r = 1 TO rounds
  s = ""
  FOR i = 1 TO 20000
    s = s + "x"
    IF MID$(s, FIX(LEN(s) / 2) + 1, 1) = "x" THEN c = c + 1
  NEXT i
NEXT r
PRINT LEN(s), c
