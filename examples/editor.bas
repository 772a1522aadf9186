' A small rich text editor: a toolbar with Open, Save and Bold above the text, and a status
' bar below it that counts the lines and characters. Open and Save go through the file
' dialog and stream the text as RTF through a FILE variable; Bold makes the selected text
' bold. The caption shows the document's name, with a * while it has unsaved changes.
#RESOURCE 2, 101, "assets/editor.bmp"
DIM w AS WINDOW
DIM f AS FILE
DIM buttons[4] AS INT
DIM running AS INT
DIM path AS STRING
DIM name AS STRING
DIM status AS STRING
DIM i AS INT

' The name of the file at the end of a path (a STRING parameter is the caller's variable:
' the path is cut in a copy).
FUNCTION fileName(full AS STRING) AS STRING
  DIM rest AS STRING
  DIM at AS INT
  rest = full
  at = INSTR(rest, "\")
  WHILE at > 0
    rest = MID$(rest, at + 1)
    at = INSTR(rest, "\")
  WEND
  RETURN rest
END FUNCTION

SUB showCounts()
  status = "Lines: " + LTRIM$(STR$(CONTROLOP(w, 5, RE_GETLINECOUNT)))
  status = status + "  Characters: " + LTRIM$(STR$(CONTROLOP(w, 5, RE_GETTEXTLENGTH)))
  CONTROLOP(w, 6, STATUS_SETTEXT, 0, status)
END SUB

SUB showName(changed AS STRING)
  SETCAPTION w, name + changed + " - Editor"
END SUB

' Streams the text as RTF between the rich edit and the file at `full`: in for mode "R"
' (RE_STREAMIN), out for mode "W" (RE_STREAMOUT). 1 when the file could be opened.
FUNCTION streamFile(full AS STRING, mode AS STRING, operation AS INT) AS INT
  IF full = "" THEN RETURN 0
  IF OPEN(f, full, mode) <> 0 THEN RETURN 0
  CONTROLOP(w, 5, operation, f, 1)
  CLOSE f
  name = fileName(full)
  RETURN 1
END FUNCTION

SUB openFile()
  path = FILEDIALOG$("Open a document", w, 1, "Rich text (*.rtf)|*.rtf|All files (*.*)|*.*||", "rtf", 0, APPDIR$)
  IF streamFile(path, "R", RE_STREAMIN) = 1 THEN PRINT "opened ", name
  showCounts()
  showName("")
END SUB

' What a saved file holds: rich text (it starts with {\rtf1), and bold text (\b) or none.
FUNCTION kind(full AS STRING) AS STRING
  DIM part AS STRING
  DIM text AS STRING
  IF OPEN(f, full, "R") <> 0 THEN RETURN "unreadable"
  WHILE READ(f, part) = 0
    text = text + part
  WEND
  CLOSE f
  IF INSTR(text, "{\rtf1") <> 1 THEN RETURN "plain text"
  IF INSTR(text, "\b") > 0 THEN RETURN "rich text with bold"
  RETURN "rich text"
END FUNCTION

SUB saveFile()
  path = FILEDIALOG$("Save the document", w, 0, "Rich text (*.rtf)|*.rtf||", "rtf", 0, APPDIR$)
  IF streamFile(path, "W", RE_STREAMOUT) = 1 THEN PRINT "saved ", name, ": ", kind(path)
  showName("")
END SUB

SUB onEvent()
  SELECT CASE EVENTMESSAGE
    CASE EVENT_CONTROL
      SELECT CASE EVENTCONTROLID
        CASE 2
          openFile()
        CASE 3
          saveFile()
        CASE 4
          CONTROLOP(w, 5, RE_SETSELFONT, "MS Sans Serif", 10, 1, 0)
        CASE 5
          IF EVENTNOTIFY = EN_CHANGE THEN
            showCounts()
            showName("*")
          END IF
      END SELECT
    CASE EVENT_CLOSE
      FOR i = 0 TO CONTROLOP(w, 5, RE_GETLINECOUNT) - 1
        PRINT "| ", CONTROLOP(w, 5, RE_GETLINE, i)
      NEXT i
      PRINT status
      CLOSEWINDOW w
      running = 0
  END SELECT
END SUB

name = "Untitled"
running = OPENWINDOW(w, 100, 100, 480, 360, 0, 0, "Untitled - Editor", onEvent)
buttons[0] = 2, 3, 0, 4
ADDTOOLBAR(w, 101, 1, buttons)
ADDCONTROLS w, "RE,,0,30,472,260,ES_MULTILINE OR WS_VSCROLL OR WS_BORDER,5", "SW,,0,0,0,0,0,6"
CONTROLOP(w, 5, RE_SETDEFAULTFONT, "MS Sans Serif", 10, 0, 0)
CONTROLOP(w, 5, RE_SETEVENTMASK, ENM_CHANGE)
showCounts()
SETFOCUS w, 5
WHILE running
  WAITEVENT
WEND
END
