' B0: start-up only.
PRINT 0
