#include "kestiffmpeg.h"

#include <setjmp.h>
#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jpeglib.h>

/* libjpeg's own error manager ends the process on a fatal error; a library must not, so a
   fatal error jumps back to the writer, which cleans up and returns -1. */
struct kesti_jpeg_error {
  struct jpeg_error_mgr manager;
  jmp_buf escape;
};

static void kesti_jpeg_fail(j_common_ptr info) {
  longjmp(((struct kesti_jpeg_error*)info->err)->escape, 1);
}

/* The library prints nothing but the open failure. */
static void kesti_jpeg_quiet(j_common_ptr info) { (void)info; }

/* A failed write leaves no partial JPEG behind; a device or pipe the caller named is left alone. */
static void kesti_jpeg_discard(FILE* file, const char* path) {
  struct stat status;
  const int regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
  fclose(file);
  if (regular) unlink(path);
}

int kesti_write_rgb2jpeg_file(const char* path, const uint8_t* rgb, int width, int height,
                              int quality) {
  if (!path || !rgb) return -1;

  struct jpeg_compress_struct info;
  struct kesti_jpeg_error error;
  FILE* volatile file = NULL;

  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = kesti_jpeg_fail;
  error.manager.output_message = kesti_jpeg_quiet;
  if (setjmp(error.escape)) {
    jpeg_destroy_compress(&info);
    if (file) kesti_jpeg_discard(file, path);
    return -1;
  }
  jpeg_create_compress(&info);

  file = fopen(path, "w+");
  if (!file) {
    fprintf(stderr, "can't open %s\n", path);
    jpeg_destroy_compress(&info);
    return -1;
  }

  jpeg_stdio_dest(&info, file);
  info.image_width = (JDIMENSION)width;
  info.image_height = (JDIMENSION)height;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);

  const size_t row_bytes = (size_t)width * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = (JSAMPROW)(rgb + info.next_scanline * row_bytes);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);

  if (fflush(file) != 0 || ferror(file)) {
    kesti_jpeg_discard(file, path);
    return -1;
  }
  return fclose(file) == 0 ? 0 : -1;
}
