' N-queens: the number of ways to place n queens on an n by n board, for n = 1 to 8.
DIM column[8] AS INT
SUB fits(row AS INT, col AS INT)
  FOR r = 0 TO row - 1
    IF column[r] = col OR ABS(column[r] - col) = row - r THEN RETURN 0
  NEXT
  RETURN 1
END SUB
FUNCTION solutions(row AS INT, size AS INT) AS INT
  IF row = size THEN RETURN 1
  DIM count AS INT
  count = 0
  FOR col = 0 TO size - 1
    IF fits(row, col) THEN
      column[row] = col
      count = count + solutions(row + 1, size)
    END IF
  NEXT
  RETURN count
END FUNCTION
FOR n = 1 TO 8
  PRINT n; solutions(0, n)
NEXT
