/* quarnprobe.dll: functions that the external-call tests declare and call. Each one
   checks from the C side what arrived (slot words, typed values, structure layouts) or
   hands back a result of a known shape. Built with --kill-at, so the callee-cleans
   exports carry no @n suffix. */
#include <stdarg.h>
#include <string.h>

#define PROBE __declspec(dllexport)

/* ---- Raw slots: the words on the stack, as a caller-cleans function sees them. ---- */

#define RECORDED 12
static unsigned recorded[RECORDED];

PROBE int __cdecl ProbeRecord(unsigned first, ...) {
  va_list words;
  va_start(words, first);
  recorded[0] = first;
  for (int i = 1; i < RECORDED; ++i) recorded[i] = va_arg(words, unsigned);
  va_end(words);
  return 1;
}

PROBE unsigned __stdcall ProbeRecorded(int index) {
  return index >= 0 && index < RECORDED ? recorded[index] : 0xDEADBEEFu;
}

/* ---- Typed arguments: 0 when every argument is right, else bit k for argument k. ---- */

static int MixMismatches(int i, float f, double d, unsigned short w, unsigned u, int last) {
  return (i != -7) | (f != 2.5f) << 1 | (d != 0.125) << 2 | (w != 40000) << 3 |
         (u != 3000000000u) << 4 | (last != 99) << 5;
}

PROBE int __stdcall ProbeMixStd(int i, float f, double d, unsigned short w, unsigned u, int last) {
  return MixMismatches(i, f, d, w, u, last);
}

PROBE int __cdecl ProbeMixC(int i, float f, double d, unsigned short w, unsigned u, int last) {
  return MixMismatches(i, f, d, w, u, last);
}

/* ---- Arrays, strings and pointers by address. ---- */

PROBE int __stdcall ProbeSumInts(int* a, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i];
  a[0] = -1;
  return sum;
}

PROBE double __stdcall ProbeSumDoubles(double* a, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i];
  a[n - 1] = 0.25;
  return sum;
}

PROBE float __stdcall ProbeSumFloats(float* a, int n) {
  float sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i];
  a[0] = 1.5f;
  return sum;
}

PROBE int __stdcall ProbeSumWords(unsigned short* a, int n) {
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += a[i];
  a[0] = 65535;
  return sum;
}

PROBE int __stdcall ProbeAppend(char* text, const char* tail) {
  strcat(text, tail);
  return (int)strlen(text);
}

PROBE int __stdcall ProbeSwapInt(int* p, int value) {
  int old = *p;
  *p = value;
  return old;
}

/* ---- Structures: CHAR, INT, CHAR, INT64 under pack 1, 4 and 8. ---- */

#pragma pack(push, 1)
struct Packed1 {
  char c;
  int i;
  char d;
  long long q;
};
#pragma pack(pop)
#pragma pack(push, 4)
struct Packed4 {
  char c;
  int i;
  char d;
  long long q;
};
#pragma pack(pop)
#pragma pack(push, 8)
struct Packed8 {
  char c;
  int i;
  char d;
  long long q;
};
#pragma pack(pop)

/* 1 when the members hold 'A', 1000, 'B', 2^40 + 3; then each gets a new value. */
#define CHECK_AND_WRITE(s)                                                                \
  int ok = (s)->c == 'A' && (s)->i == 1000 && (s)->d == 'B' && (s)->q == 1099511627779LL; \
  (s)->c = 'z';                                                                           \
  (s)->i = -2;                                                                            \
  (s)->d = 'y';                                                                           \
  (s)->q = -3;                                                                            \
  return ok

PROBE int __stdcall ProbePack1(struct Packed1* s) { CHECK_AND_WRITE(s); }
PROBE int __stdcall ProbePack4(struct Packed4* s) { CHECK_AND_WRITE(s); }
PROBE int __stdcall ProbePack8(struct Packed8* s) { CHECK_AND_WRITE(s); }

/* Every member kind a structure image holds, in the default layout. */
struct Mixed {
  unsigned short w;
  unsigned u;
  char* text;
  int* numbers;
  int* pointer;
  void* memory;
  void* window;
  unsigned long long big;
};

/* 0 when everything arrived as the test set it, else bit k for member k. The function
   then writes new values through and into the structure. */
PROBE int __stdcall ProbeMixed(struct Mixed* s, void* memory) {
  int wrong = (s->w != 7) | (s->u != 0x80000000u) << 1 | (strcmp(s->text, "in") != 0) << 2 |
              (s->numbers[1] != 5) << 3 | (*s->pointer != 11) << 4 | (s->memory != memory) << 5 |
              (s->window != 0) << 6 | (s->big != 0xFFFFFFFF00000001ull) << 7;
  s->w = 8;
  s->u = 9;
  strcpy(s->text, "out");
  s->numbers[1] = 6;
  *s->pointer = 12;
  s->memory = (char*)memory + 4;
  s->window = (void*)0x1234; /* not copied back: the instance keeps its window object */
  s->big = 42;
  return wrong;
}

struct Text {
  char* text;
};

/* Points the member somewhere else: at a text of the library's own, or at nothing. */
PROBE void __stdcall ProbeRepoint(struct Text* s, int toNothing) {
  s->text = toNothing ? 0 : "moved";
}

/* ---- Results. ---- */

static char longText[70001];

PROBE const char* __stdcall ProbeLongText(int length) {
  if (length < 0 || length > 70000) length = 0;
  memset(longText, 'q', (size_t)length);
  longText[length] = 0;
  return longText;
}

PROBE const char* __stdcall ProbeNoText(void) { return 0; }

PROBE double __stdcall ProbeHalf(int n) { return n / 2.0; }
PROBE float __stdcall ProbeTwice(float f) { return f * 2; }

PROBE long long __stdcall ProbeWide(int high, unsigned low) {
  return (long long)((unsigned long long)(unsigned)high << 32 | low);
}

PROBE void* __stdcall ProbeOffset(char* p, int offset) { return p + offset; }

/* Returns its argument whole: a function declared to return less leaves the rest of EAX. */
PROBE unsigned __stdcall ProbeEcho(unsigned value) { return value; }

/* ---- The stack: every call through the same path must find the same stack. ---- */

static void* firstFrame[2];
static int calls, drifts;

static void NoteFrame(int which, void* frame) {
  ++calls;
  if (!firstFrame[which])
    firstFrame[which] = frame;
  else if (firstFrame[which] != frame)
    ++drifts;
}

PROBE int __stdcall ProbeStackStd(int a, int b, int c) {
  volatile int marker = a;
  NoteFrame(0, (void*)&marker);
  return a + b + c;
}

PROBE int __cdecl ProbeStackC(int a, int b, int c) {
  volatile int marker = a;
  NoteFrame(1, (void*)&marker);
  return a + b + c;
}

PROBE int __stdcall ProbeStackCalls(void) { return calls; }
PROBE int __stdcall ProbeStackDrifts(void) { return drifts; }
