/*
 * Dumps three-byte pixels row by row, leaving out any padding between rows.
 */
#include "kestiffmpeg.h"

#include <stddef.h>
#include <stdio.h>

int kesti_ppm_save(const uint8_t* pixels, int line_size, int width, int height, const char* path) {
  if (!pixels || !path || width < 0 || height < 0) return -1;
  FILE* file = fopen(path, "wb");
  if (!file) return -1;
  const size_t row_bytes = (size_t)width * 3;
  int result = 0;
  for (int y = 0; y < height && result == 0; ++y) {
    const uint8_t* row = pixels + (ptrdiff_t)y * line_size;
    if (fwrite(row, 1, row_bytes, file) != row_bytes) result = -1;
  }
  /* Closing flushes what stdio still buffers, so a full disk may show up only here. */
  if (fclose(file) != 0) result = -1;
  return result;
}
