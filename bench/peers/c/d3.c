/* D3: a 32 x 32 bitmap, loaded from the file named by the first argument and selected into a
 * memory context once, copied 10,000 times into the back buffer at moving places, each copy
 * shown by itself. */
#include "draw_window.h"

int main(int argc, char** argv) {
  struct draw_window w;
  if (argc < 2 || !open_draw_window(&w)) return 1;
  HBITMAP bitmap =
      (HBITMAP)LoadImageA(NULL, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (!bitmap) return 1;
  HDC source = CreateCompatibleDC(w.buffer);
  HGDIOBJ old = SelectObject(source, bitmap);
  for (int i = 0; i < 10000; i++) {
    const int x = i * 7 % 600, y = i * 13 % 440;
    BitBlt(w.buffer, x, y, 32, 32, source, 0, 0, SRCCOPY);
    show_rectangle(&w, x, y, x + 32, y + 32);
  }
  SelectObject(source, old);
  DeleteDC(source);
  DeleteObject(bitmap);
  const POINT at[] = {{393, 187}, {424, 218}, {403, 197}, {620, 470}};
  print_pixels(&w, at, 4);
  close_draw_window(&w);
  return 0;
}
