#include "kestiffmpeg.h"

#include <stddef.h>

/* Compiled as C: the prototypes must be valid C and match these exact signatures. */
int kesti_header_works_from_c(void) {
  int (*probe)(const char*, const char*, int, int, int, int64_t*, int*, int*) =
      kesti_get_video_info;
  int (*writer)(const char*, const uint8_t*, int, int, int) = kesti_write_rgb2jpeg_file;
  int (*rows)(const uint8_t*, int, int, int, const char*) = kesti_ppm_save;
  void (*releaser)(struct AVFormatContext*, struct AVCodecContext*, struct AVFrame*,
                   struct AVFrame*, uint8_t*, struct SwsContext*, struct AVPacket*) = release;
  return probe != NULL && writer != NULL && rows != NULL && releaser != NULL &&
         KestiFFmpegVersionString[0] == '@' && KestiFFmpegVersionNumber == 1.0;
}
