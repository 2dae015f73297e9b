#include "kestiffmpeg.h"

#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>

#include "kesti_key_frame.h"
#include "kesti_output_size.h"

static int kesti_first_video_stream(const AVFormatContext* format) {
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) return (int)i;
  }
  return -1;
}

/* Reports the duration and moves to the key frame at or before the middle, rounded down to a
   whole second. A container without a duration reports 0 and is read from where stream probing
   left it, its start: seeking to a made-up target can leave it at end of input. */
static void kesti_seek_middle(AVFormatContext* format, int64_t* duration) {
  const int64_t length = format->duration;
  if (length == AV_NOPTS_VALUE || length < 0) {
    *duration = 0;
    return;
  }
  *duration = length / 1000000;
  av_seek_frame(format, -1, length / 2000000 * 1000000, AVSEEK_FLAG_BACKWARD);
}

int kesti_get_video_info(const char* video_path, const char* jpeg_path, int width, int height,
                         int quality, int64_t* duration, int* video_width, int* video_height) {
  AVFormatContext* format = NULL;
  AVCodecContext* codec = NULL;
  AVFrame* frame = NULL;
  AVFrame* rgb_frame = NULL;
  uint8_t* rgb_buffer = NULL;
  struct SwsContext* scaler = NULL;
  AVPacket* packet = NULL;
  int result = -1;

  if (avformat_open_input(&format, video_path, NULL, NULL) != 0) goto done;
  if (avformat_find_stream_info(format, NULL) < 0 || format->nb_streams == 0) goto done;
  const int stream_index = kesti_first_video_stream(format);
  if (stream_index < 0) goto done;

  const AVCodecParameters* parameters = format->streams[stream_index]->codecpar;
  const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
  codec = avcodec_alloc_context3(decoder);
  if (!codec || avcodec_parameters_to_context(codec, parameters) < 0 ||
      avcodec_open2(codec, decoder, NULL) != 0)
    goto done;

  frame = av_frame_alloc();
  rgb_frame = av_frame_alloc();
  if (!frame || !rgb_frame) goto done;
  const struct kesti_picture picture = {codec->width, codec->height, codec->pix_fmt};

  int out_width = 0;
  int out_height = 0;
  if (kesti_output_size(picture.width, picture.height, width, height, &out_width, &out_height))
    goto done;
  rgb_frame->width = out_width;
  rgb_frame->height = out_height;
  rgb_frame->format = AV_PIX_FMT_RGB24;

  const int buffer_size = av_image_get_buffer_size(AV_PIX_FMT_RGB24, out_width, out_height, 1);
  if (buffer_size < 0) goto done;
  rgb_buffer = av_malloc((size_t)buffer_size);
  if (!rgb_buffer) goto done;
  *video_width = picture.width;
  *video_height = picture.height;
  if (av_image_fill_arrays(rgb_frame->data, rgb_frame->linesize, rgb_buffer, AV_PIX_FMT_RGB24,
                           out_width, out_height, 1) < 0)
    goto done;

  /* libswscale asserts, ending the process, on a pixel format it does not know; a damaged file
     whose format stream probing could not learn must fail here instead. */
  if (!sws_isSupportedInput(picture.format)) goto done;
  scaler = sws_getContext(picture.width, picture.height, picture.format, out_width, out_height,
                          AV_PIX_FMT_RGB24, SWS_POINT, NULL, NULL, NULL);
  if (!scaler) goto done;

  kesti_seek_middle(format, duration);

  packet = av_packet_alloc();
  if (!packet) goto done;
  if (kesti_find_key_frame(format, codec, stream_index, packet, frame, picture) != 0) goto done;

  if (sws_scale(scaler, (const uint8_t* const*)frame->data, frame->linesize, 0, picture.height,
                rgb_frame->data, rgb_frame->linesize) <= 0)
    goto done;
  result = kesti_write_rgb2jpeg_file(jpeg_path, rgb_frame->data[0], out_width, out_height, quality);
done:
  release(format, codec, frame, rgb_frame, rgb_buffer, scaler, packet);
  return result;
}
