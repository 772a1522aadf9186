' Guess the number: the program thinks of a number from 1 to 100 and answers
' every guess with "higher" or "lower".
DIM secret, guess, tries AS INT
secret = 1 + FIX(RND(100))
tries = 0
PRINT "I am thinking of a number from 1 to 100."
DO
  INPUT "Your guess: ", guess
  tries = tries + 1
  IF guess < secret THEN PRINT "Higher!"
  IF guess > secret THEN PRINT "Lower!"
LOOP UNTIL guess = secret
PRINT "Right! You needed ", tries, "tries."
