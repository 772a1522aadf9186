' String games: reverse a phrase, count vowels, change case.
DIM phrase, reversed AS STRING
DIM i, vowels AS INT
phrase = "Quarn BASIC"
reversed = ""
FOR i = LEN(phrase) TO 1 STEP -1
  reversed = reversed + MID$(phrase, i, 1)
NEXT i
PRINT "reversed: ", reversed
vowels = 0
FOR i = 1 TO LEN(phrase)
  IF INSTR("aeiouAEIOU", MID$(phrase, i, 1)) > 0 THEN vowels = vowels + 1
NEXT i
PRINT "vowels: ", vowels
PRINT "upper: ", UCASE$(phrase)
PRINT "lower: ", LCASE$(phrase)
PRINT "first word: ", LEFT$(phrase, INSTR(phrase, " ") - 1)
PRINT "stars: ", STRING$(5, "*")
