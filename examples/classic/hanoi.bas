' Towers of Hanoi: the moves that carry three discs from peg 1 to peg 3.
moves = 0
SUB hanoi(discs AS INT, from AS INT, target AS INT, spare AS INT)
  IF discs = 0 THEN EXIT SUB
  hanoi(discs - 1, from, spare, target)
  PRINT "disc "; discs; "from "; from; "to "; target
  moves = moves + 1
  hanoi(discs - 1, spare, target, from)
END SUB
hanoi(3, 1, 3, 2)
PRINT moves; "moves"
