' Quicksort of an array in place, the middle element as the pivot.
DIM list[12] AS INT
list[0] = 33, 5, 87, -4, 12, 5, 99, 0, 41, 7, 62, 18
SUB sort(a[] AS INT, low AS INT, high AS INT)
  IF low >= high THEN EXIT SUB
  DIM pivot, i, j AS INT
  pivot = a[(low + high) \ 2]
  i = low
  j = high
  WHILE i <= j
    WHILE a[i] < pivot
      i = i + 1
    WEND
    WHILE a[j] > pivot
      j = j - 1
    WEND
    IF i <= j THEN
      SWAP a[i], a[j]
      i = i + 1
      j = j - 1
    END IF
  WEND
  sort(a, low, j)
  sort(a, i, high)
END SUB
sort(list, 0, UBOUND(list))
FOR k = 0 TO UBOUND(list)
  PRINT list[k];
NEXT
PRINT
