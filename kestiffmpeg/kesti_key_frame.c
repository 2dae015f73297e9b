#include "kesti_key_frame.h"

#include <libavutil/error.h>

/* Packets of the video stream after which a frame ends the search with failure. The test is for
   equality, so a search that gets past this count without a frame at it goes on uncapped. */
enum { KESTI_PACKET_CAP = 1000 };

/* The search's own results double as verdicts, so a verdict other than KESTI_NEXT is returned
   as it is. */
enum { KESTI_FOUND = 0, KESTI_FAILED = -1, KESTI_NEXT = 1 };

static int kesti_judge(const AVFrame* frame, int counter, struct kesti_picture expected) {
  if (counter == KESTI_PACKET_CAP) return KESTI_FAILED;
  if (!frame->key_frame) return KESTI_NEXT;
  if (frame->width != expected.width || frame->height != expected.height ||
      frame->format != expected.format)
    return KESTI_NEXT;
  return KESTI_FOUND;
}

/* A short clip can end while the decoder still holds its frames; they count too. */
static int kesti_drain(AVCodecContext* codec, AVFrame* frame, int counter,
                       struct kesti_picture expected) {
  if (avcodec_send_packet(codec, NULL) < 0) return -1;
  for (;;) {
    if (avcodec_receive_frame(codec, frame) != 0) return -1;
    const int verdict = kesti_judge(frame, counter, expected);
    if (verdict != KESTI_NEXT) return verdict;
  }
}

int kesti_find_key_frame(AVFormatContext* format, AVCodecContext* codec, int stream_index,
                         AVPacket* packet, AVFrame* frame, struct kesti_picture expected) {
  int counter = 0;
  for (;;) {
    const int read = av_read_frame(format, packet);
    if (read == AVERROR_EOF) return kesti_drain(codec, frame, counter, expected);
    if (read < 0) return -1;
    if (packet->stream_index != stream_index) {
      av_packet_unref(packet);
      continue;
    }
    ++counter;
    const int sent = avcodec_send_packet(codec, packet);
    if (sent < 0) {
      av_packet_unref(packet);
      if (sent == AVERROR(EAGAIN)) continue;
      return -1;
    }
    const int received = avcodec_receive_frame(codec, frame);
    av_packet_unref(packet);
    if (received == AVERROR(EAGAIN)) continue;
    if (received != 0) return -1;
    const int verdict = kesti_judge(frame, counter, expected);
    if (verdict != KESTI_NEXT) return verdict;
  }
}
