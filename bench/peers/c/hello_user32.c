/* hello.c that also loads USER32, as every windowing program does: under Wine that brings in
 * the X11 driver, which is most of what a Quarn program costs at start-up before it runs. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  if (GetSystemMetrics(SM_CXSCREEN) <= 0) return 1;
  puts("Hello, world!");
  return 0;
}
