' Copy a text file line by line and count its lines.
DIM source, target AS FILE
DIM text AS STRING
DIM lines AS INT

' First make a file to copy.
OPEN target, "poem.txt", "W"
WRITE target, "Roses are red,"
WRITE target, "violets are blue,"
WRITE target, "this file was copied"
WRITE target, "by Quarn BASIC for you."
CLOSE target

IF OPEN(source, "poem.txt", "R") <> 0 THEN
  PRINT "cannot open poem.txt"
  END
END IF
OPEN target, "copy.txt", "W"
lines = 0
WHILE READ(source, text) = 0
  WRITE target, text
  lines = lines + 1
WEND
CLOSE source
CLOSE target
PRINT "copied ", lines, "lines"

' Show the copy.
OPEN source, "copy.txt", "R"
WHILE READ(source, text) = 0
  PRINT "> ", text
WEND
CLOSE source
