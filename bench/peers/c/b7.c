/* B7: text file lines: 200,000 numbered lines written, read back and a field summed. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  FILE* f = fopen("quarn-b7.txt", "w");
  if (!f) return 1;
  for (int i = 1; i <= 200000; i++) fprintf(f, "row %d; %d\n", i, i % 97);
  fclose(f);
  long total = 0;
  char line[128];
  f = fopen("quarn-b7.txt", "r");
  if (!f) return 1;
  while (fgets(line, sizeof line, f)) {
    char* p = strchr(line, ';');
    if (p) total += atol(p + 1);
  }
  fclose(f);
  remove("quarn-b7.txt");
  printf("%ld\n", total);
  return 0;
}
