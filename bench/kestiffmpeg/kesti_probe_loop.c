/* kesti_probe_loop VIDEO JPEG WIDTH RUNS: times one probe and thumbnail inside a running process
   and prints the median in milliseconds, after one untimed call that loads the codecs. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "kestiffmpeg.h"

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1e6;
}

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

static int probe(const char* video, const char* jpeg, int width) {
  int64_t duration = 0;
  int w = 0;
  int h = 0;
  return kesti_get_video_info(video, jpeg, width, -1, 75, &duration, &w, &h);
}

int main(int argc, char** argv) {
  if (argc != 5 || atoi(argv[4]) < 1) {
    fprintf(stderr, "usage: %s VIDEO JPEG WIDTH RUNS\n", argv[0]);
    return 2;
  }
  const int width = atoi(argv[3]);
  const int runs = atoi(argv[4]);
  if (probe(argv[1], argv[2], width) != 0) {
    fprintf(stderr, "probe of %s failed\n", argv[1]);
    return 1;
  }
  double* times = malloc(sizeof *times * (size_t)runs);
  if (!times) return 1;
  for (int i = 0; i < runs; ++i) {
    const double start = now_ms();
    if (probe(argv[1], argv[2], width) != 0) {
      free(times);
      return 1;
    }
    times[i] = now_ms() - start;
  }
  qsort(times, (size_t)runs, sizeof *times, by_value);
  printf("%.3f\n", times[runs / 2]);
  free(times);
  return 0;
}
