' Levenshtein distance: the fewest insertions, deletions and substitutions from one text
' to the other, row by row of the table.
FUNCTION distance(a AS STRING, b AS STRING) AS INT
  DIM d[41, 41] AS INT
  FOR i = 0 TO LEN(a)
    d[i, 0] = i
  NEXT
  FOR j = 0 TO LEN(b)
    d[0, j] = j
  NEXT
  FOR i = 1 TO LEN(a)
    FOR j = 1 TO LEN(b)
      cost = 1
      IF MID$(a, i, 1) = MID$(b, j, 1) THEN cost = 0
      d[i, j] = MIN(MIN(d[i - 1, j] + 1, d[i, j - 1] + 1), d[i - 1, j - 1] + cost)
    NEXT
  NEXT
  RETURN d[LEN(a), LEN(b)]
END FUNCTION
PRINT distance("kitten", "sitting")
PRINT distance("rosettacode", "raisethysword")
PRINT distance("", "abc")
PRINT distance("same", "same")
