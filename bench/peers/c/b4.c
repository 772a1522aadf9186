/* B4: an array filled by a linear congruential generator, then bubble-sorted. */
#include <stdio.h>

int main(void) {
  static long long a[2000];
  long long st = 42;
  for (int n = 0; n < 2000; n++) {
    st = (st * 1103515245 + 12345) % 2147483648LL;
    a[n] = st;
  }
  for (int n = 0; n < 1999; n++)
    for (int k = 0; k < 1999 - n; k++)
      if (a[k] > a[k + 1]) {
        long long t = a[k];
        a[k] = a[k + 1];
        a[k + 1] = t;
      }
  printf("%lld %lld\n", a[0], a[1999]);
  return 0;
}
