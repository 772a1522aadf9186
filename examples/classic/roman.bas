' Roman numerals: the years come first from DATA, then the value table, which each
' conversion reads afresh from its label.
DIM years[5] AS INT
FOR i = 0 TO 4
  READ years[i]
NEXT
DATA 1990, 2008, 1666, 4, 3999
FUNCTION roman$(n AS INT) AS STRING
  DIM text AS STRING
  DIM value AS INT
  DIM symbol AS STRING
  text = ""
  RESTORE numerals
  FOR k = 1 TO 13
    READ value, symbol
    WHILE n >= value
      text = text + symbol
      n = n - value
    WEND
  NEXT
  RETURN text
END FUNCTION
numerals:
DATA 1000, M, 900, CM, 500, D, 400, CD, 100, C, 90, XC
DATA 50, L, 40, XL, 10, X, 9, IX, 5, V, 4, IV, 1, I
FOR i = 0 TO 4
  PRINT years[i]; roman$(years[i])
NEXT
