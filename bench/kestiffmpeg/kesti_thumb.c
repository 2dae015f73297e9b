/* kesti_thumb VIDEO JPEG WIDTH: one probe and thumbnail as a whole process, the way a caller
   that shells out would pay for it. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "kestiffmpeg.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s VIDEO JPEG WIDTH\n", argv[0]);
    return 2;
  }
  int64_t duration = 0;
  int width = 0;
  int height = 0;
  return kesti_get_video_info(argv[1], argv[2], atoi(argv[3]), -1, 75, &duration, &width,
                              &height) == 0
             ? 0
             : 1;
}
