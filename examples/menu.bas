' A menu with SELECT CASE: read choices until the user quits.
DIM choice AS INT
DIM running AS INT
running = 1
WHILE running
  PRINT "1) say hello  2) count to three  3) quit"
  INPUT "choice: ", choice
  SELECT CASE choice
    CASE 1
      PRINT "Hello!"
    CASE 2
      PRINT "one two three"
    CASE 3
      PRINT "Goodbye."
      running = 0
    CASE ELSE
      PRINT "There is no choice ", choice
  END SELECT
WEND
