' SYNTAX TEST "source.quarn-basic" "comments, strings, numbers, constants, types and labels"
#CONSOLE
' <-------- meta.preprocessor.quarn-basic
DIM w AS WINDOW, n AS INT, s AS STRING * 20
' <--- keyword.control.quarn-basic
'     ^^ keyword.control.quarn-basic
'        ^^^^^^ support.type.quarn-basic
'                     ^^^ support.type.quarn-basic
'                               ^^^^^^ support.type.quarn-basic
'                                        ^^ constant.numeric.quarn-basic
REM a remark, with PRINT in it
' <------------------------------ comment.line.rem.quarn-basic
PRINT "it's PRINT" ' and a comment
' <----- keyword.control.quarn-basic
'     ^^^^^^^^^^^^ string.quoted.double.quarn-basic
'                  ^^^^^^^^^^^^^^^ comment.line.quote.quarn-basic
x = &H1F + 0x10 + 3.25 + .5
'   ^^^^ constant.numeric.quarn-basic
'          ^^^^ constant.numeric.quarn-basic
'                 ^^^^ constant.numeric.quarn-basic
'                        ^^ constant.numeric.quarn-basic
'        ^ keyword.operator.quarn-basic
IF EVENTMESSAGE = WM_CLOSE THEN CLOSEWINDOW w
'  ^^^^^^^^^^^^ constant.language.quarn-basic
'                 ^^^^^^^^ constant.language.quarn-basic
'                               ^^^^^^^^^^^ keyword.other.statement.quarn-basic
'                          ^^^^ keyword.control.quarn-basic
again:
' <------ entity.name.label.quarn-basic
s = LEFT$(s, 3) + CHR$(34)
'   ^^^^^ support.function.quarn-basic
'                 ^^^^ support.function.quarn-basic
nextvalue = printed + 1
' <--------- - keyword.control.quarn-basic
'           ^^^^^^^ - keyword.control.quarn-basic
SUB events
' <--- keyword.control.quarn-basic
  IF a AND NOT b THEN x = 1
'      ^^^ keyword.operator.word.quarn-basic
'          ^^^ keyword.operator.word.quarn-basic
END SUB
' <--- keyword.control.quarn-basic
