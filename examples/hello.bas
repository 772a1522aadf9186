' The first program: print a greeting.
PRINT "Hello, world!"
