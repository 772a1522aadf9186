' A shopping list: type an item into the edit and click Add (an empty edit adds nothing);
' select an item and click Remove. The label below the list always shows the count, and the
' program prints what it adds and removes, and the list when the window is closed.
DIM w AS WINDOW
DIM running AS INT
DIM item AS STRING
DIM i AS INT

SUB showCount()
  SETTEXT w, 5, "Items: " + STR$(ITEMCOUNT(w, 4))
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_CONTROL
      IF EVENTCONTROLID = 2 THEN
        item = GETTEXT$(w, 1)
        IF item <> "" THEN
          ADDITEM w, 4, item
          PRINT "added ", item
          SETTEXT w, 1, ""
        END IF
      END IF
      IF EVENTCONTROLID = 3 AND CURSEL(w, 4) >= 0 THEN
        PRINT "removed ", GETITEM$(w, 4, CURSEL(w, 4))
        DELETEITEM w, 4, CURSEL(w, 4)
      END IF
      showCount()
    CASE EVENT_CLOSE
      FOR i = 0 TO ITEMCOUNT(w, 4) - 1
        PRINT GETITEM$(w, 4, i)
      NEXT i
      PRINT GETTEXT$(w, 5)
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 340, 260, 0, 0, "Shopping list", onEvent)
ADDCONTROLS w, "E,,10,10,150,22,0,1", "B,Add,170,10,70,22,0,2", "B,Remove,250,10,70,22,0,3"
ADDCONTROLS w, "L,,10,40,310,150,LBS_NOTIFY,4", "T,,10,195,200,20,0,5"
showCount()
WHILE running
  WAITEVENT
WEND
END
