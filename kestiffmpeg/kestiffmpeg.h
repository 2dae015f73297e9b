#ifndef KESTIFFMPEG_H
#define KESTIFFMPEG_H

#include <stdint.h>

#if defined(KESTIFFMPEG_BUILDING)
#define KESTI_EXPORT __attribute__((visibility("default")))
#else
#define KESTI_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;
struct AVPacket;

KESTI_EXPORT extern const unsigned char KestiFFmpegVersionString[];
KESTI_EXPORT extern const double KestiFFmpegVersionNumber;

/* Probes the video at video_path and writes a JPEG of a key frame near its middle to jpeg_path.
   The picture is scaled to width x (width / aspect) when width or height is greater than 0,
   else kept at the video's size. Returns 0, or -1 on any failure. */
KESTI_EXPORT int kesti_get_video_info(const char* video_path, const char* jpeg_path, int width,
                                      int height, int quality, int64_t* duration, int* video_width,
                                      int* video_height);

/* Encodes a packed RGB24 image (rows of width * 3 bytes, no gap) as a baseline JPEG.
   Returns 0, or -1 on any failure; no file remains after a failure. */
KESTI_EXPORT int kesti_write_rgb2jpeg_file(const char* path, const uint8_t* rgb, int width,
                                           int height, int quality);

/* Writes height rows of width * 3 bytes, line_size bytes apart, to path with no header.
   Returns 0, or -1 on any failure. */
KESTI_EXPORT int kesti_ppm_save(const uint8_t* pixels, int line_size, int width, int height,
                                const char* path);

/* Frees every non-null working object of one probe. */
KESTI_EXPORT void release(struct AVFormatContext* format, struct AVCodecContext* codec,
                          struct AVFrame* frame, struct AVFrame* rgb_frame, uint8_t* rgb_buffer,
                          struct SwsContext* scaler, struct AVPacket* packet);

#ifdef __cplusplus
}
#endif

#endif
