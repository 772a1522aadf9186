/* B5: recursive calls. */
#include <stdio.h>

/* Nothing is cached, so fib(27) takes 635,621 calls to reach 196,418. */
static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

int main(void) {
  printf("%d\n", fib(27));
  return 0;
}
