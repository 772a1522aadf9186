/* B1: a loop of arithmetic. */
#include <stdio.h>

int main(void) {
  long long s = 0;
  for (long long i = 1; i <= 5000000; i++) s = s + (i * i) % 7;
  printf("%lld\n", s);
  return 0;
}
