' B6: string functions in a loop: each word of a sentence found, cut out and compared.
DIM s, w AS STRING
DIM r, p, q, n, c AS INT
s = "the quick brown fox jumps over the lazy dog"
n = 0
c = 0
FOR r = 1 TO 20000
  p = 1
  WHILE p <= LEN(s)
    q = INSTR(p, s, " ")
    IF q = 0 THEN q = LEN(s) + 1
    w = MID$(s, p, q - p)
    n = n + 1
    IF UCASE$(w) = "THE" THEN c = c + 1
    p = q + 1
  WEND
NEXT r
PRINT n, c
