' B4: an array filled by a linear congruential generator, then bubble-sorted.
' Expressions compute in doubles, so the product is split to stay exact:
' 1103515245 = 16838 * 65536 + 20077.
DIM a[2000] AS INT
DIM st, i, j, t AS DOUBLE
DIM n, k AS INT
st = 42
FOR n = 0 TO 1999
  st = ((st * 16838) MOD 32768 * 65536 + st * 20077 + 12345) MOD 2147483648
  a[n] = st
NEXT n
FOR n = 0 TO 1998
  FOR k = 0 TO 1998 - n
    IF a[k] > a[k + 1] THEN
      t = a[k]
      a[k] = a[k + 1]
      a[k + 1] = t
    ENDIF
  NEXT k
NEXT n
PRINT a[0], a[1999]
