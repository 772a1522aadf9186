' A kiosk browser: a window filled by the web-browser control that shows the help pages in
' the assets folder beside the program and refuses every page elsewhere. The caption shows
' each address the control announces; Alt+Left and Alt+Right go back and forward, F1 shows
' an About page made from HTML text, and the close box ends the program.
DECLARE FUNCTION TakeKeys LIB "user32.dll" ALIAS "SetFocus" (handle AS INT) AS INT
DIM w AS WINDOW
DIM running AS INT
DIM folder AS STRING
folder = APPDIR$

'Where an address leads: "about:blank" (the page the About text goes into), a file beside
' the program as its path from the program's folder (the control may announce a file as a
' path or as a file: address), or "" for anything else.
FUNCTION kioskPage(address AS STRING) AS STRING
  DIM path AS STRING
  IF address = "about:blank" THEN RETURN address
  path = address
  IF UCASE$(LEFT$(path, 8)) = "FILE:///" THEN path = REPLACE$(MID$(path, 9), "/", "\")
  IF UCASE$(LEFT$(path, LEN(folder))) <> UCASE$(folder) THEN RETURN ""
  RETURN MID$(path, LEN(folder) + 1)
END FUNCTION

SUB onEvent()
  DIM page AS STRING
  SELECT CASE EVENTMESSAGE
    CASE EVENT_NAVIGATE
      page = kioskPage(BROWSER(w, BROWSER_URL))
      IF page = "" THEN
        BROWSER w, BROWSER_CANCEL
        PRINT "refused ", BROWSER(w, BROWSER_URL)
      ELSE
        SETCAPTION w, page
        PRINT "showing ", page
      END IF
    CASE EVENT_NAVIGATED
      IF BROWSER(w, BROWSER_TITLE) <> "" THEN SETCAPTION w, BROWSER(w, BROWSER_TITLE)
    CASE &H104
      ' WM_SYSKEYDOWN: a key with Alt
      IF EVENTPARAM1 = &H25 THEN BROWSER w, BROWSER_BACK
      IF EVENTPARAM1 = &H27 THEN BROWSER w, BROWSER_FORWARD
    CASE WM_KEYDOWN
      IF EVENTPARAM1 = &H70 THEN
        PRINT "about"
        BROWSER w, BROWSER_HTML, "<html><body><h1>About</h1><p>A Quarn BASIC kiosk.</p></body></html>"
      END IF
    CASE EVENT_CLOSE
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

running = OPENWINDOW(w, 60, 40, 640, 480, WINDOW_BROWSER OR WS_THICKFRAME, 0, "Kiosk", onEvent)
' The window keeps the keyboard, so that its keys reach the program.
TakeKeys(w)
BROWSER w, BROWSER_NAVIGATE, "file:///" + REPLACE$(folder, "\", "/") + "assets/help.html"
WHILE running
  WAITEVENT
WEND
PRINT "goodbye"
END
