#ifndef KESTI_KEY_FRAME_H
#define KESTI_KEY_FRAME_H

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>

/* The picture the scaler was made for; a decoded frame of any other shape is not converted. */
struct kesti_picture {
  int width;
  int height;
  enum AVPixelFormat format;
};

/* Reads and decodes packets of stream_index until the decoder gives a key frame of the expected
   shape, left in frame. Returns 0 when found, -1 otherwise. */
int kesti_find_key_frame(AVFormatContext* format, AVCodecContext* codec, int stream_index,
                         AVPacket* packet, AVFrame* frame, struct kesti_picture expected);

#endif
