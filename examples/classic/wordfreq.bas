' Word frequency of a file: the words of a text file, counted without regard to case, in
' the order they first appear.
DIM f AS FILE
DIM text AS STRING
DIM words[8] AS STRING
DIM seen[50] AS STRING
DIM counts[50] AS INT
DIM kinds AS INT
OPEN f, "wordfreq.txt", "W"
WRITE f, "the cat and the hat"
WRITE f, "The cat sat"
WRITE f, "and sat and sat"
CLOSE f
kinds = 0
OPEN f, "wordfreq.txt", "R"
WHILE READ(f, text) = 0
  FOR w = 0 TO SPLIT(LCASE$(text), " ", words) - 1
    FOR k = 0 TO kinds - 1
      IF seen[k] = words[w] THEN EXIT FOR
    NEXT
    IF k = kinds THEN
      seen[k] = words[w]
      kinds = kinds + 1
    END IF
    counts[k] = counts[k] + 1
  NEXT
WEND
CLOSE f
KILL "wordfreq.txt"
FOR k = 0 TO kinds - 1
  PRINT seen[k]; " "; counts[k]
NEXT
