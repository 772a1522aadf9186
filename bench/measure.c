/* Runs one program and reports its wall time and peak memory:
 *
 *   measure SECONDS PROGRAM [ARG...]
 *
 * writes "STATUS NANOSECONDS MAXRSS_KIB TIMED_OUT" on file descriptor 3 (the wait status,
 * the time from fork to reaping, ru_maxrss of the child, 1 when it was killed after SECONDS).
 * The program inherits the standard streams, not descriptor 3.
 *
 * Linux keeps, in ru_maxrss, the peak of every memory image a process had before exec; a
 * child of the Python harness would report the harness's own 17 MiB. A child of this small
 * program starts from its image, which every measured program outgrows. */
#define _DEFAULT_SOURCE /* wait4 */
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile pid_t child;
static volatile sig_atomic_t timed_out;

static void on_alarm(int signum) {
  (void)signum;
  timed_out = 1;
  kill(child, SIGKILL);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: measure SECONDS PROGRAM [ARG...]\n");
    return 2;
  }
  FILE* report = fdopen(3, "w");
  if (!report) {
    perror("measure: descriptor 3");
    return 2;
  }
  struct sigaction action = {0};
  action.sa_handler = on_alarm;
  sigaction(SIGALRM, &action, NULL);

  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  child = fork();
  if (child < 0) {
    perror("measure: fork");
    return 2;
  }
  if (child == 0) {
    close(3);
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  alarm((unsigned)atoi(argv[1]));
  int status;
  struct rusage usage;
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      perror("measure: wait4");
      return 2;
    }
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  alarm(0);
  long long nanoseconds =
      (end.tv_sec - start.tv_sec) * 1000000000LL + (end.tv_nsec - start.tv_nsec);
  fprintf(report, "%d %lld %ld %d\n", status, nanoseconds, usage.ru_maxrss, (int)timed_out);
  return fclose(report) == 0 ? 0 : 2;
}
