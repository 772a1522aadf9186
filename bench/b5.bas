' B5: recursive calls.
SUB fib(n AS INT)
  IF n < 2 THEN RETURN n
  RETURN fib(n - 1) + fib(n - 2)
END SUB
PRINT fib(27)
