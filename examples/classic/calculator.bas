' A calculator: each line of standard input is "number operator number"; the input ends
' at its end (READ from SYSTEM_STDIN0 gives 999 there).
DIM text AS STRING
DIM a, b AS DOUBLE
DIM op AS STRING
WHILE READ(SYSTEM_STDIN0, text) = 0
  text = TRIM$(text)
  IF text = "" THEN CONTINUE WHILE
  a = VAL(LEFT$(text, INSTR(text, " ") - 1))
  text = MID$(text, INSTR(text, " ") + 1)
  op = LEFT$(text, 1)
  b = VAL(MID$(text, 3))
  SELECT CASE op
    CASE "+"
      PRINT a + b
    CASE "-"
      PRINT a - b
    CASE "*"
      PRINT a * b
    CASE "/"
      IF b = 0 THEN
        PRINT "division by zero"
      ELSE
        PRINT a / b
      END IF
    CASE "\"
      PRINT a \ b
    CASE ELSE
      PRINT "unknown operator "; op
  END SELECT
WEND
PRINT "bye"
