' A clock: its menu comes from a #MENU block that the compiler puts into the executable as a
' menu resource, and a timer of one second writes the time into the caption and prints a
' tick. Clock, Pause stops the timer, Resume starts it again, Exit ends the program.
#MENU "CLOCK"
T,&Clock,0,0
I,&Pause,0,1
I,&Resume,MF_GRAYED,2
I,-,0,0
I,E&xit,0,3
#END MENU
DIM w AS WINDOW
DIM running AS INT

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE WM_TIMER
      SETCAPTION w, "Clock " + TIME$
      PRINT "tick ", TIME$
    CASE EVENT_MENU
      SELECT CASE EVENTMENUID
        CASE 1
          STOPTIMER w
          ENABLEITEM w, 1, 0
          ENABLEITEM w, 2, 1
          PRINT "paused"
        CASE 2
          STARTTIMER w, 1000
          ENABLEITEM w, 1, 1
          ENABLEITEM w, 2, 0
          PRINT "resumed"
        CASE 3
          CLOSEWINDOW w
          running = 0
      END SELECT
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 300, 120, 0, 0, "Clock", onEvent)
IF LOADMENU(w, "CLOCK") = 0 THEN PRINT "no menu"
STARTTIMER w, 1000
WHILE running
  WAITEVENT
WEND
PRINT "stopped"
END
