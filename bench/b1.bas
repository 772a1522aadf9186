' B1: a loop of arithmetic.
DIM i, s AS INT
s = 0
FOR i = 1 TO 5000000
  s = s + (i * i) MOD 7
NEXT i
PRINT s
