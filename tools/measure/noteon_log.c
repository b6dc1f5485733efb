/* Preloaded into the game by audio_latency.py: each note-on the game sends
 * the synthesizer is written to the file named by BR_NOTEON_LOG as one line,
 * "monotonic_ns channel key velocity", then passed on unchanged. The time is
 * taken before the library call, on the thread that sends the note (the
 * game's frame). Built with: cc -shared -fPIC -O2 -o noteon_log.so noteon_log.c -ldl
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct _fluid_synth_t fluid_synth_t;
typedef int (*noteon_fn)(fluid_synth_t*, int, int, int);

static noteon_fn real_noteon;
static int log_fd = -1;
static pthread_once_t once = PTHREAD_ONCE_INIT;

static void set_up(void) {
  real_noteon = (noteon_fn)dlsym(RTLD_NEXT, "fluid_synth_noteon");
  const char* path = getenv("BR_NOTEON_LOG");
  if (path != NULL) log_fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

int fluid_synth_noteon(fluid_synth_t* synth, int chan, int key, int vel) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  pthread_once(&once, set_up);
  if (log_fd >= 0) {
    char line[80];
    int n = snprintf(line, sizeof line, "%lld %d %d %d\n",
                     (long long)now.tv_sec * 1000000000LL + now.tv_nsec, chan, key, vel);
    /* One write a line, O_APPEND: lines stay whole whatever thread sends. */
    if (n > 0 && write(log_fd, line, (size_t)n) < 0) {
    }
  }
  return real_noteon != NULL ? real_noteon(synth, chan, key, vel) : -1;
}
