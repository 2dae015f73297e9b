/*
 * Frees one probe's FFmpeg objects, whichever of them it had made before it stopped.
 */
#include "kestiffmpeg.h"

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>

void release(AVFormatContext* format, AVCodecContext* codec, AVFrame* frame, AVFrame* rgb_frame,
             uint8_t* rgb_buffer, struct SwsContext* scaler, AVPacket* packet) {
  if (packet) av_packet_free(&packet);
  if (scaler) sws_freeContext(scaler);
  /* The RGB frame only points into this buffer and holds no reference to it, so freeing the frame
     would leak it. */
  if (rgb_buffer) av_free(rgb_buffer);
  if (rgb_frame) av_frame_free(&rgb_frame);
  if (frame) av_frame_free(&frame);
  if (codec) avcodec_free_context(&codec);
  if (format) avformat_close_input(&format);
}
