/* The smallest console program, built for Windows: what start-up under Wine costs. */
#include <stdio.h>

int main(void) {
  puts("Hello, world!");
  return 0;
}
