/* B2: nested loops with a test. */
#include <stdio.h>

int main(void) {
  int c = 0;
  for (int i = 1; i <= 2000; i++)
    for (int j = 1; j <= 2000; j++)
      if ((i + j) % 3 == 0) c = c + 1;
  printf("%d\n", c);
  return 0;
}
