' Totals of a few orders, with a deliberate error on line 14
TYPE order
  item AS STRING
  count AS INT
END TYPE
DIM orders[3] AS order
DIM total, i AS INT
orders[0].item = "pens": orders[0].count = 12
orders[1].item = "pads": orders[1].count = 5
FOR i = 0 TO 1
  total = total + orders[i].count
  PRINT orders[i].item; TAB(10); orders[i].count
NEXT
IF total > &H10 THEN PRINT "Total: " + total
END
