/* Loaded with LD_PRELOAD into the runner: the first thread the runner starts begins its work
 * LATE_FIRST_THREAD_MS milliseconds late, as any thread may on a busy machine. Other processes
 * and the runner's later threads are left alone. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdatomic.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct LateStart {
  void* (*routine)(void*);
  void* argument;
};

static void* StartLate(void* cell) {
  struct LateStart start = *(struct LateStart*)cell;
  free(cell);
  const char* delay = getenv("LATE_FIRST_THREAD_MS");
  usleep((useconds_t)(delay ? atoi(delay) : 0) * 1000u);
  return start.routine(start.argument);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*), void* argument) {
  static atomic_int started;
  int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) =
      (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))dlsym(RTLD_NEXT, "pthread_create");
  if (strcmp(program_invocation_short_name, "tolvane") != 0 || atomic_fetch_add(&started, 1) != 0)
    return real(thread, attributes, routine, argument);
  struct LateStart* cell = malloc(sizeof *cell);
  if (!cell) return EAGAIN;
  cell->routine = routine;
  cell->argument = argument;
  return real(thread, attributes, StartLate, cell);
}
