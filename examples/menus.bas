' Menus: a window with a menu bar (File, Options, Help) and a popup menu at the point of a
' right click. Every choice arrives as EVENT_MENU with the item's id in EVENTMENUID and is
' printed; Word wrap is ticked and unticked, and Extra stays grey until "Enable extra" is
' chosen. File, Exit ends the program.
DIM w AS WINDOW
DIM running AS INT
DIM wrap AS INT

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_MENU
      SELECT CASE EVENTMENUID
        CASE 1
          PRINT "File: New"
        CASE 2
          PRINT "File: Open"
        CASE 3
          PRINT "File: Exit"
          CLOSEWINDOW w
          running = 0
        CASE 10
          wrap = 1 - wrap
          CHECKITEM w, 10, wrap
          PRINT "Options: Word wrap ", wrap
        CASE 11
          ENABLEITEM w, 12, 1
          PRINT "Options: Extra enabled"
        CASE 12
          PRINT "Options: Extra"
        CASE 20
          PRINT "Help: About"
          MSGBOX w, "Menus example", "About"
        CASE 30
          PRINT "Popup: Cut"
        CASE 31
          PRINT "Popup: Copy"
        CASE 32
          PRINT "Popup: Paste"
      END SELECT
    CASE WM_RBUTTONUP
      PRINT "popup at ", EVENTX, ", ", EVENTY
      POPUPMENU w, EVENTX, EVENTY, "I,Cu&t,0,30", "I,&Copy,0,31", "I,&Paste,0,32"
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 360, 240, 0, 0, "Menus", onEvent)
SETMENU w, "T,&File,0,0", "I,&New,0,1", "I,&Open,0,2", "I,-,0,0", "I,E&xit,0,3", "T,&Options,0,0", "I,&Word wrap,0,10", "I,&Enable extra,0,11", "I,E&xtra,MF_GRAYED,12", "T,&Help,0,0", "I,&About,0,20"
WHILE running
  WAITEVENT
WEND
PRINT "goodbye"
END
