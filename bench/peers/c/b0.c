/* B0: start-up only. */
#include <stdio.h>

int main(void) {
  puts("0");
  return 0;
}
