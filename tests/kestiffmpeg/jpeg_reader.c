/*
 * Decodes a JPEG file to RGB with libjpeg and turns both its fatal errors and its warnings into
 * -1. libjpeg reports through two callbacks: reader_fail jumps back into decode_jpeg_file, which
 * cleans up there, and reader_warn counts. On success the pixel buffer passes to the caller, who
 * must free it.
 */
#include "jpeg_reader.h"

#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>

/* manager must stay the first member: the callbacks get a pointer to it and cast that to the whole
   struct. */
struct reader_error {
  struct jpeg_error_mgr manager;
  jmp_buf escape;
  int warnings;
};

static void reader_fail(j_common_ptr info) {
  /* libjpeg does not expect error_exit to return, so this jumps out instead. */
  longjmp(((struct reader_error*)info->err)->escape, 1);
}

/* Corrupt data only warns in libjpeg; a written thumbnail must not even do that. */
static void reader_warn(j_common_ptr info, int level) {
  if (level < 0) ((struct reader_error*)info->err)->warnings++;
}

int decode_jpeg_file(const char* path, struct decoded_jpeg* out) {
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  struct jpeg_decompress_struct info;
  struct reader_error error = {0};
  /* Changed after setjmp and read after longjmp; without volatile its value in the cleanup would
     be indeterminate. */
  uint8_t* volatile rgb = NULL;
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = reader_fail;
  error.manager.emit_message = reader_warn;
  if (setjmp(error.escape)) {
    jpeg_destroy_decompress(&info);
    fclose(file);
    free(rgb);
    return -1;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  out->progressive = info.progressive_mode;
  out->first_luma_quantizer = info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : -1;
  jpeg_start_decompress(&info);
  const size_t row_bytes = (size_t)info.output_width * 3;
  rgb = malloc(row_bytes * info.output_height);
  if (!rgb) reader_fail((j_common_ptr)&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb + info.output_scanline * row_bytes;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  out->width = (int)info.output_width;
  out->height = (int)info.output_height;
  jpeg_destroy_decompress(&info);
  fclose(file);
  /* Warnings can arise up to the very end of decoding, so they are judged last. */
  if (error.warnings) {
    free(rgb);
    return -1;
  }
  out->rgb = rgb;
  return 0;
}
