' Records with TYPE: a small address book.
TYPE person
  name AS STRING
  age AS INT
END TYPE

DIM people[3] AS person
DIM i, total AS INT
people[0].name = "Ada"
people[0].age = 36
people[1].name = "Brian"
people[1].age = 52
people[2].name = "Grace"
people[2].age = 45

total = 0
FOR i = 0 TO 2
  PRINT people[i].name, " is ", people[i].age, "years old"
  total = total + people[i].age
NEXT i
PRINT "average age: ", total / 3
