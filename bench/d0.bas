' D0: start-up with an open window, the baseline of the drawing benchmarks.
DIM w AS WINDOW
SUB events
END SUB
OPENWINDOW(w, 0, 0, 640, 480, 0, 0, "D0", events)
PRINT POINT(w, 10, 10)
CLOSEWINDOW w
