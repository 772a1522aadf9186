' Recursion: factorials and the towers of Hanoi.
SUB factorial(n AS INT)
  IF n <= 1 THEN RETURN 1
  RETURN n * factorial(n - 1)
END SUB

SUB hanoi(n AS INT, from AS STRING, onto AS STRING, spare AS STRING)
  IF n = 0 THEN RETURN
  hanoi n - 1, from, spare, onto
  PRINT "move disk ", n, "from ", from, " to ", onto
  hanoi n - 1, spare, onto, from
END SUB

DIM k AS INT
FOR k = 1 TO 6
  PRINT k, "! = ", factorial(k)
NEXT k
hanoi 3, "A", "C", "B"
