#ifndef KESTI_TESTS_JPEG_READER_H
#define KESTI_TESTS_JPEG_READER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct decoded_jpeg {
  int width;
  int height;
  int progressive;
  int first_luma_quantizer; /* 1 at quality 100, 16 at quality 50 */
  uint8_t* rgb;             /* width * height * 3 bytes, malloc'd */
};

/* Decodes the whole file. Returns 0, or -1 when it is not a complete, decodable JPEG. */
int decode_jpeg_file(const char* path, struct decoded_jpeg* out);

#ifdef __cplusplus
}
#endif

#endif
