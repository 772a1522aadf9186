' B7: text file lines: 200,000 numbered lines written, read back and a field summed.
DIM f AS FILE
DIM t AS STRING
DIM i, p, total AS INT
OPEN f, "quarn-b7.txt", "W"
FOR i = 1 TO 200000
  WRITE f, "row" + STR$(i) + ";" + STR$(i MOD 97)
NEXT i
CLOSE f
total = 0
OPEN f, "quarn-b7.txt", "R"
WHILE READ(f, t) = 0
  p = INSTR(t, ";")
  total = total + VAL(MID$(t, p + 1))
WEND
CLOSE f
KILL "quarn-b7.txt"
PRINT total
