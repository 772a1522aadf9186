' Shapes: every drawing command and mode in one window, with the colours that POINT reads
' back from the picture printed as red, green and blue. The close box ends the program.
DECLARE FUNCTION SetPixelV LIB "gdi32.dll" (dc AS INT, x AS INT, y AS INT, c AS INT) AS INT
DECLARE FUNCTION GetTextColor LIB "gdi32.dll" (dc AS INT) AS INT
DIM w AS WINDOW
DIM running, i, x, y, wide, high, dc AS INT
DIM grey, red, black, yellow AS INT

SUB show(what AS STRING, c AS INT)
  PRINT what, ": ", c AND 255, (c \ 256) AND 255, (c \ 65536) AND 255
END SUB

SUB onEvent()
  IF EVENTMESSAGE = EVENT_CLOSE THEN
    CLOSEWINDOW w
    running = 0
  END IF
END SUB

grey = RGB(240, 240, 240)
red = RGB(255, 0, 0)
black = RGB(0, 0, 0)
yellow = RGB(255, 255, 0)
running = OPENWINDOW(w, 100, 100, 500, 300, 0, 0, "Shapes", onEvent)
' The background of the whole picture.
BACKCOLOR w, grey
show "background", POINT(w, 5, 5)

' Lines: between two points (the end point is not drawn), and from the current position
' in the drawing colour, joined.
LINE w, 10, 10, 110, 10, red
MOVETO w, 10, 20
LINE w, 110, 20
LINE w, 110, 60
GETPOS w, x, y
PRINT "position ", x, y
show "red line", POINT(w, 60, 10)
show "after its end", POINT(w, 110, 10)
show "black line", POINT(w, 60, 20)
show "joined line", POINT(w, 110, 40)

' Pixels, from blue to purple.
FOR i = 0 TO 99
  PSET w, 10 + i, 70, RGB(i * 2, 0, 255 - i * 2)
NEXT i
show "first pixel", POINT(w, 10, 70)
show "50th pixel", POINT(w, 59, 70)

' Rectangles: an outline leaves the inside as it was; a fill colour fills it.
RECTANGLE w, 130, 10, 60, 40, RGB(0, 0, 128)
RECTANGLE w, 200, 10, 60, 40, black, yellow
show "outline", POINT(w, 130, 30)
show "inside the outline", POINT(w, 160, 30)
show "edge of the filled one", POINT(w, 200, 30)
show "its fill", POINT(w, 230, 30)

' Circles and ellipses: without a colour, in the drawing colour.
DRAWCOLOR w, RGB(0, 128, 0)
CIRCLE w, 300, 30, 20
CIRCLE w, 350, 30, 20, black, RGB(0, 200, 255)
ELLIPSE w, 380, 10, 80, 40, RGB(128, 0, 128)
ELLIPSE w, 380, 60, 80, 40, black, RGB(255, 160, 0)
show "circle's left edge", POINT(w, 280, 30)
show "circle's centre", POINT(w, 300, 30)
show "filled circle", POINT(w, 350, 30)
show "ellipse's centre", POINT(w, 420, 30)
show "filled ellipse", POINT(w, 420, 80)
DRAWCOLOR w, black

' A flood fill spreads over the pixels of the start pixel's colour: it stops at the
' outline and leaves the one pixel of another colour.
RECTANGLE w, 130, 60, 60, 40, black
PSET w, 140, 70, red
FLOODFILL w, 160, 80, RGB(0, 255, 0)
show "filled area", POINT(w, 160, 80)
show "other pixel", POINT(w, 140, 70)
show "outside", POINT(w, 125, 80)

' Pen styles: dots of 3 pixels with gaps of 3, the gaps in the text background colour when
' opaque and left as they were when transparent; dashes; a pen 5 pixels wide.
PENSTYLE w, PS_DOT, 1
LINE w, 10, 120, 200, 120, black
BKMODE w, 1
LINE w, 10, 125, 200, 125, black
BKMODE w, 2
PENSTYLE w, PS_DASH, 1
LINE w, 10, 130, 200, 130, black
PENSTYLE w, 0, 5
LINE w, 10, 140, 200, 140, RGB(0, 0, 255)
PENSTYLE w, 0, 1
show "dot", POINT(w, 12, 120)
show "opaque gap", POINT(w, 13, 120)
show "transparent gap", POINT(w, 13, 125)
show "dash", POINT(w, 10, 130)
show "wide line, 2 above", POINT(w, 100, 138)
show "wide line, 3 above", POINT(w, 100, 137)

' Raster operations: pen XOR screen, twice, gives the screen back; NOT screen ignores the
' pen; pen AND screen keeps what both have.
RASTEROP w, R2_XORPEN
LINE w, 10, 160, 200, 160, red
LINE w, 10, 165, 200, 165, red
LINE w, 10, 165, 200, 165, red
RASTEROP w, R2_NOT
LINE w, 10, 170, 200, 170, red
RASTEROP w, R2_MASKPEN
LINE w, 10, 175, 200, 175, RGB(0, 0, 255)
RASTEROP w, R2_COPYPEN
show "XOR once", POINT(w, 100, 160)
show "XOR twice", POINT(w, 100, 165)
show "NOT", POINT(w, 100, 170)
show "AND", POINT(w, 100, 175)

' Text at the current position, in the drawing colour on the text background, in the
' window's font; PRINT with a window first prints there until PRINTTARGET.
DRAWCOLOR w, RGB(0, 0, 160)
TEXTBACKCOLOR w, yellow
MOVETO w, 220, 120
PRINT w, "Quarn "
PRINTTARGET
GETPOS w, x, y
TEXTSIZE w, "Quarn ", wide, high
PRINT "text from 220 to ", x, "high ", high
show "the space's cell", POINT(w, x - 1, 120)
SETFONT w, "Arial", 14, 700
PRINT w, "bold"
PRINTTARGET
TEXTSIZE w, "bold", wide, high
PRINT "bold text ", wide, "by ", high

' A held context: the commands in between draw on it, and so may GDI of one's own.
dc = HOLDDC(w)
SetPixelV(dc, 300, 180, RGB(255, 0, 255))
LINE w, 300, 190, 400, 190, red
show "held context's text colour", GetTextColor(dc)
RELEASEDC w, dc
show "pixel set through GDI", POINT(w, 300, 180)
show "line while held", POINT(w, 350, 190)

WHILE running
  WAITEVENT
WEND
PRINT "goodbye"
END
