' A record file: people kept as fixed-size records of a binary file, written one by one,
' read back by their numbers, one of them changed in place, and listed again.
TYPE person
  name AS STRING
  age AS INT
  height AS DOUBLE
END TYPE
DIM f AS BFILE
DIM p AS person
DIM n, count AS INT

SUB show(heading AS STRING)
  PRINT heading
  FOR n = 1 TO count
    GETRECORD f, n, p
    PRINT n; p.name; TAB(16); p.age; TAB(22); FORMAT$("#.##", p.height)
  NEXT
END SUB

DATA "Ada", 36, 1.65, "Brian", 52, 1.8, "Chen", 29, 1.72, "Dora", 44, 1.58
OPEN f, "people.dat", "W"
FOR n = 1 TO 4
  READ p.name, p.age, p.height
  PUTRECORD f, n, p
NEXT
CLOSE f

OPEN f, "people.dat", "R"
count = LEN(f) / LEN(p)
PRINT count; "records of "; LEN(p); "bytes"
show("as written:")
CLOSE f

' Brian has a birthday: record 2 is read, changed and written back where it was.
OPEN f, "people.dat", "A"
GETRECORD f, 2, p
p.age = p.age + 1
PUTRECORD f, 2, p
CLOSE f

OPEN f, "people.dat", "R"
show("after the birthday:")
GETRECORD f, 3, p
PRINT "record 3 alone: "; p.name
CLOSE f
KILL "people.dat"
