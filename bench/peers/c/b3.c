/* B3: a growing string and a substring test, in rounds. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  int rounds = 10;
  size_t len = 0, cap = 16;
  char* s = malloc(cap);
  int c = 0;
  for (int r = 0; r < rounds; r++) {
    len = 0;
    s[0] = '\0';
    for (int i = 0; i < 20000; i++) {
      if (len + 2 > cap) s = realloc(s, cap *= 2);
      s[len++] = 'x';
      s[len] = '\0';
      if (s[strlen(s) / 2] == 'x') c = c + 1;
    }
  }
  printf("%zu %d\n", strlen(s), c);
  free(s);
  return 0;
}
