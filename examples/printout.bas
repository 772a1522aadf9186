' Printout: a small report drawn into a window and printed on one page through the print
' dialog, then the same lines sent as plain text straight to the default printer, the total
' on a page of its own. Without a printer it says so and prints nothing.
DIM w AS WINDOW
DIM i, y, total, printer AS INT
DIM items[3] AS STRING
DIM amounts[3] AS INT
SUB events
END SUB

LET items[0] = "Paper", "Ink", "Stamps"
LET amounts[0] = 12, 30, 8
FOR i = 0 TO 2
  total = total + amounts[i]
NEXT i
IF DEFAULTPRINTER$ = "" THEN
  PRINT "no printer"
  END
END IF

' The page: a title, a line a item and the total under a red rule.
OPENWINDOW(w, 100, 100, 400, 300, 0, 0, "Printout", events)
BACKCOLOR w, RGB(255, 255, 255)
MOVETO w, 20, 20
PRINT w, "Report"
y = 60
FOR i = 0 TO 2
  MOVETO w, 20, y
  PRINT w, items[i]
  MOVETO w, 200, y
  PRINT w, amounts[i]
  y = y + 25
NEXT i
RECTANGLE w, 20, y, 230, 4, RGB(255, 0, 0), RGB(255, 0, 0)
MOVETO w, 20, y + 10
PRINT w, "Total"
MOVETO w, 200, y + 10
PRINT w, total
' PRINT w made the window the target of every PRINT: the console again from here on.
PRINTTARGET
PRINTWINDOW w
PRINT "window printed"
CLOSEWINDOW w

' The same lines as text: PRINTERLINE formats its values as PRINT does.
printer = OPENPRINTER(DEFAULTPRINTER$, "Printout lines", "RAW")
IF printer = 0 THEN
  PRINT "cannot open ", DEFAULTPRINTER$
  END
END IF
PRINTERLINE printer, "Report"
FOR i = 0 TO 2
  PRINTERLINE printer, items[i], " ", amounts[i]
NEXT i
NEWPAGE printer
PRINTERLINE printer, "Total ", total
CLOSEPRINTER printer
PRINT "lines sent to ", DEFAULTPRINTER$
