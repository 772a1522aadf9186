/* B6: string functions in a loop: each word of a sentence found, cut out and compared. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>

int main(void) {
  const char* s = "the quick brown fox jumps over the lazy dog";
  size_t len = strlen(s);
  char w[64], u[64];
  int n = 0, c = 0;
  for (int r = 0; r < 20000; r++) {
    size_t p = 0;
    while (p < len) {
      const char* hit = strchr(s + p, ' ');
      size_t q = hit ? (size_t)(hit - s) : len;
      memcpy(w, s + p, q - p);
      w[q - p] = '\0';
      n = n + 1;
      for (size_t i = 0; i <= q - p; i++) u[i] = (char)toupper((unsigned char)w[i]);
      if (strcmp(u, "THE") == 0) c = c + 1;
      p = q + 1;
    }
  }
  printf("%d %d\n", n, c);
  return 0;
}
