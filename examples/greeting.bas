' A greeting: a label, an edit for a name and two buttons. Greet puts "Hello, NAME" into the
' label; About shows a small dialog that its OK button closes. The close box ends it.
DIM w AS WINDOW
DIM about AS DIALOG
DIM running AS INT

SUB onAbout()
  IF EVENTMESSAGE = WM_INITDIALOG THEN SETTEXT about, 1, "Greeting 1.0, made with Quarn BASIC"
  IF EVENTMESSAGE = EVENT_CONTROL AND EVENTCONTROLID = 2 THEN CLOSEDIALOG about, IDOK
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_CONTROL
      IF EVENTCONTROLID = 3 THEN
        SETTEXT w, 1, "Hello, " + GETTEXT$(w, 2)
        PRINT GETTEXT$(w, 1)
      END IF
      IF EVENTCONTROLID = 4 THEN PRINT "About closed with ", SHOWMODAL(about)
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 100, 100, 260, 150, 0, 0, "Greeting", onEvent)
ADDCONTROLS w, "T,Who are you?,10,10,230,24,0,1", "E,,10,40,230,24,0,2"
ADDCONTROLS w, "B,Greet,10,75,80,26,BS_DEFPUSHBUTTON,3", "B,About,100,75,80,26,0,4"
CREATEDIALOG about, 120, 120, 240, 100, WS_CAPTION OR WS_SYSMENU, w, "About", onAbout
ADDCONTROLS about, "T,,10,10,220,20,0,1", "B,OK,80,45,80,26,BS_DEFPUSHBUTTON,2"
WHILE running
  WAITEVENT
WEND
PRINT "goodbye"
END
