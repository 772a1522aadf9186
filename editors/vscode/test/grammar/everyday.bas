' SYNTAX TEST "source.quarn-basic" "the everyday statements"
FOR i = 1 TO 10 STEP 2
' <--- keyword.control.quarn-basic
'         ^^ keyword.control.quarn-basic
'               ^^^^ keyword.control.quarn-basic
'            ^^ constant.numeric.quarn-basic
  IF i MOD 3 = 0 THEN CONTINUE FOR
'      ^^^ keyword.operator.word.quarn-basic
'                     ^^^^^^^^ keyword.control.quarn-basic
'                              ^^^ keyword.control.quarn-basic
  IF i > 7 THEN EXIT FOR
'               ^^^^ keyword.control.quarn-basic
NEXT
' <---- keyword.control.quarn-basic
DO WHILE k < 3
' <-- keyword.control.quarn-basic
'  ^^^^^ keyword.control.quarn-basic
LOOP
' <---- keyword.control.quarn-basic
SELECT CASE n
' <------ keyword.control.quarn-basic
'      ^^^^ keyword.control.quarn-basic
  CASE 1, 3 TO 5, IS > 100
'           ^^ keyword.control.quarn-basic
'                 ^^ keyword.control.quarn-basic
'                    ^ keyword.operator.quarn-basic
'                      ^^^ constant.numeric.quarn-basic
  CASE ELSE
'      ^^^^ keyword.control.quarn-basic
END SELECT
DATA "Ann", 31, Bob
' <---- keyword.control.quarn-basic
'    ^^^^^ string.quoted.double.quarn-basic
READ who$, age
' <---- support.function.quarn-basic
RESTORE
' <------- keyword.control.quarn-basic
GOSUB report
' <----- keyword.control.quarn-basic
ON k GOTO first, second
' <-- keyword.control.quarn-basic
'    ^^^^ keyword.control.quarn-basic
SWAP a, b
' <---- keyword.control.quarn-basic
RANDOMIZE 42
' <--------- keyword.other.statement.quarn-basic
PRINT "name"; TAB(10); INT(-2.5), ROUND(2.5), 7 \ 2, MIN(a, b)
'             ^^^ keyword.control.quarn-basic
'                      ^^^ support.function.quarn-basic
'                                 ^^^^^ support.function.quarn-basic
'                                               ^ keyword.operator.quarn-basic
'                                                    ^^^ support.function.quarn-basic
ERASE scores
' <----- keyword.control.quarn-basic
n = SPLIT("a,b,,c", ",", parts) + UBOUND(parts)
'   ^^^^^ support.function.quarn-basic
'                                 ^^^^^^ support.function.quarn-basic
PRINT TRIM$(s$), INSTRREV(s$, "a"), REPLACE$(s$, "a", "b"), COMMAND$(), ENVIRON$("HOME")
'     ^^^^^ support.function.quarn-basic
'                ^^^^^^^^ support.function.quarn-basic
'                                   ^^^^^^^^ support.function.quarn-basic
'                                                           ^^^^^^^^ support.function.quarn-basic
'                                                                       ^^^^^^^^ support.function.quarn-basic
SLEEP 10: t = MILLISECONDS()
' <----- support.function.quarn-basic
'             ^^^^^^^^^^^^ support.function.quarn-basic
report:
' <------- entity.name.label.quarn-basic
RETURN
' <------ keyword.control.quarn-basic
