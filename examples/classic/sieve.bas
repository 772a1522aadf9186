' The sieve of Eratosthenes: the primes up to 100.
CONST limit = 100
DIM composite[101] AS INT
FOR n = 2 TO limit
  IF composite[n] THEN CONTINUE FOR
  PRINT n;
  FOR multiple = n * n TO limit STEP n
    composite[multiple] = 1
  NEXT
NEXT
PRINT
