#include "ImageDecoder.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>

namespace corvanto::host::views {
namespace {

// Past this a file is refused rather than decoded: its header alone could ask for gigabytes.
constexpr double kMostPixels = 64.0 * 1024 * 1024;

// How much smaller than the file the image is shown: at most 1, and 1 when the box says nothing.
double reductionFor(const ImageBox& box, int width, int height) {
  if (width <= 0 || height <= 0) return 1;
  const double across = box.width > 0 ? double(box.width) / width : 0;
  const double down = box.height > 0 ? double(box.height) / height : 0;
  const double scale = box.cover || across == 0 || down == 0 ? std::max(across, down) : std::min(across, down);
  return scale > 0 ? std::min(scale, 1.0) : 1;
}

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void escapeOnError(j_common_ptr info) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  info->err->format_message(info, errors->message);
  std::longjmp(errors->escape, 1);
}

// A damaged file is shown as far as it goes, as GDK's own loader does.
void ignoreWarning(j_common_ptr) {}

bool startsAsJpeg(std::FILE* file) {
  unsigned char magic[3] = {};
  const bool jpeg = std::fread(magic, 1, 3, file) == 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
  std::rewind(file);
  return jpeg;
}

// Answers false for a JPEG that only GDK takes (CMYK). Nothing with a destructor lives in this
// function: the library's errors leave it by longjmp.
bool decodeJpeg(std::FILE* file, const ImageBox& box, DecodedImage& out) {
  jpeg_decompress_struct info;
  JpegErrors errors;
  guchar* volatile pixels = nullptr;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = escapeOnError;
  errors.manager.output_message = ignoreWarning;
  if (setjmp(errors.escape)) {
    g_free(pixels);
    jpeg_destroy_decompress(&info);
    out.error = errors.message;
    return true;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  out.width = static_cast<int>(info.image_width);
  out.height = static_cast<int>(info.image_height);
  // The smallest eighth that is no smaller than the box asks.
  const double eighths = std::ceil(reductionFor(box, out.width, out.height) * 8 - 1e-9);
  info.scale_num = static_cast<unsigned>(std::clamp(eighths, 1.0, 8.0));
  info.scale_denom = 8;
  info.out_color_space = JCS_RGB;
  jpeg_calc_output_dimensions(&info);
  const gsize stride = gsize(info.output_width) * 3;
  if (double(info.output_width) * info.output_height <= kMostPixels) {
    pixels = static_cast<guchar*>(g_try_malloc(stride * info.output_height));
  }
  if (!pixels) {
    jpeg_destroy_decompress(&info);
    out.error = "the image is too large to show";
    return true;
  }
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  GBytes* bytes = g_bytes_new_take(pixels, stride * info.output_height);
  pixels = nullptr;
  out.texture = gdk_memory_texture_new(static_cast<int>(info.output_width), static_cast<int>(info.output_height),
                                       GDK_MEMORY_R8G8B8, bytes, stride);
  g_bytes_unref(bytes);
  jpeg_destroy_decompress(&info);
  return true;
}

}  // namespace

DecodedImage decodeImage(const std::string& path, const ImageBox& box) {
  DecodedImage decoded;
  if (std::FILE* file = std::fopen(path.c_str(), "rbe")) {
    const bool done = startsAsJpeg(file) && decodeJpeg(file, box, decoded);
    std::fclose(file);
    if (done) return decoded;
  }
  GError* error = nullptr;
  decoded.texture = gdk_texture_new_from_filename(path.c_str(), &error);
  if (decoded.texture) {
    decoded.width = gdk_texture_get_width(decoded.texture);
    decoded.height = gdk_texture_get_height(decoded.texture);
  } else {
    decoded.error = error ? error->message : "cannot read " + path;
    g_clear_error(&error);
  }
  return decoded;
}

bool sharpIn(const ImageBox& box, int fileWidth, int fileHeight, int shownWidth) {
  return shownWidth >= fileWidth || shownWidth + 1 >= reductionFor(box, fileWidth, fileHeight) * fileWidth;
}

}  // namespace corvanto::host::views
