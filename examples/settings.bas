' Settings kept by a main window and changed in a modal dialog. The "Settings" button opens
' the dialog, which is filled from the current settings when it starts (WM_INITDIALOG): a
' check box, two radio buttons and a combo box. OK copies the choices back and shows them in
' the window; Cancel (or Escape) leaves the settings as they were.
DIM w AS WINDOW
DIM d AS DIALOG
DIM running AS INT
DIM toolbar AS INT
DIM large AS INT
DIM colour AS INT
DIM colours[3] AS STRING
DIM i AS INT

FUNCTION describe() AS STRING
  DIM text AS STRING
  text = "toolbar off"
  IF toolbar = 1 THEN text = "toolbar on"
  IF large = 1 THEN
    text = text + ", large"
  ELSE
    text = text + ", small"
  END IF
  RETURN text + ", " + colours[colour]
END FUNCTION

SUB onDialog()
  SELECT CASE EVENTMESSAGE
    CASE WM_INITDIALOG
      SETCHECK d, 1, toolbar
      SETCHECK d, 2, 1 - large
      SETCHECK d, 3, large
      FOR i = 0 TO 2
        ADDITEM d, 4, colours[i]
      NEXT i
      SELECTITEM d, 4, colour
    CASE EVENT_CONTROL
      IF EVENTCONTROLID = 5 THEN
        toolbar = GETCHECK(d, 1)
        large = GETCHECK(d, 3)
        colour = CURSEL(d, 4)
        CLOSEDIALOG d, IDOK
      END IF
      IF EVENTCONTROLID = 6 THEN CLOSEDIALOG d, IDCANCEL
  END SELECT
END SUB

SUB onWindow()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_CONTROL
      IF EVENTCONTROLID = 1 THEN
        IF SHOWMODAL(d) = IDOK THEN
          SETTEXT w, 2, describe()
          PRINT "OK: ", describe()
        ELSE
          PRINT "cancelled: ", describe()
        END IF
      END IF
    CASE EVENT_CLOSE
      PRINT "shown: ", GETTEXT$(w, 2)
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

colours[0] = "Red", "Green", "Blue"
running = OPENWINDOW(w, 100, 100, 360, 140, 0, 0, "Settings demo", onWindow)
ADDCONTROLS w, "B,Settings,10,10,90,26,0,1", "T,,10,50,330,20,0,2"
SETTEXT w, 2, describe()
PRINT "start: ", describe()

CREATEDIALOG d, 40, 90, 260, 190, WS_CAPTION OR WS_SYSMENU, w, "Settings", onDialog
ADDCONTROLS d, "C,Show the toolbar,10,10,200,22,0,1"
ADDCONTROLS d, "R,Small,10,40,100,22,WS_GROUP,2", "R,Large,120,40,100,22,0,3"
ADDCONTROLS d, "M,,10,72,150,100,CBS_DROPDOWNLIST,4"
ADDCONTROLS d, "B,OK,40,120,80,26,BS_DEFPUSHBUTTON,5", "B,Cancel,140,120,80,26,0,6"

WHILE running
  WAITEVENT
WEND
END
