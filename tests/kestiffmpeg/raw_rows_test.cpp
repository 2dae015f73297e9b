/*
 * Tests two entry points of the library: kesti_ppm_save, which writes pixel rows to a file, and
 * release, which frees a set of FFmpeg objects. The row tests compare the file's bytes with an
 * expected buffer or look for -1. The release tests pass seven nulls and then seven live objects;
 * whether those are really freed shows only under a leak checker.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "kestiffmpeg.h"
#include "test_files.h"

namespace kesti::test {
namespace {

TEST(RawRows, WritesOnlyTheRowsSkippingTheLinePadding) {
  TempDir dir;
  const std::string path = dir / "rows.raw";
  constexpr int width = 3, height = 2, lineSize = 16;
  // Each 16-byte line carries 9 pixel bytes; the other 7 keep 0xEE and would show up in the file
  // if padding were written.
  std::vector<std::uint8_t> pixels(lineSize * height, 0xEE);
  std::vector<std::uint8_t> expected;
  for (int y = 0; y < height; ++y) {
    for (int i = 0; i < width * 3; ++i) {
      // Row 0 holds 0 to 8 and row 1 holds 100 to 108, so swapped or shifted rows cannot match.
      pixels[y * lineSize + i] = static_cast<std::uint8_t>(y * 100 + i);
      expected.push_back(static_cast<std::uint8_t>(y * 100 + i));
    }
  }

  ASSERT_EQ(kesti_ppm_save(pixels.data(), lineSize, width, height, path.c_str()), 0);

  EXPECT_EQ(contents(path), expected);
  // 2 * 3 * 3 = 18 bytes leaves no room for an image header.
  EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t{height * width * 3});
}

TEST(RawRows, NullPixelsFailWithoutCreatingAFile) {
  TempDir dir;
  const std::string path = dir / "rows.raw";

  EXPECT_EQ(kesti_ppm_save(nullptr, 9, 3, 2, path.c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(RawRows, UnwritablePathFails) {
  const std::uint8_t pixels[9] = {};
  EXPECT_EQ(kesti_ppm_save(pixels, 9, 3, 1, "/nonexistent-folder/rows.raw"), -1);
  // Here opening succeeds and writing fails. Nine bytes can sit in a stream's buffer, so the error
  // may not appear until the flush or close.
  EXPECT_EQ(kesti_ppm_save(pixels, 9, 3, 1, "/dev/full"), -1);
}

TEST(Release, AllNullDoesNothing) {
  release(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The leak checker of the sanitizer build fails this test if any object stays allocated.
TEST(Release, FreesEveryObjectItIsGiven) {
  AVFormatContext* format = nullptr;
  ASSERT_EQ(avformat_open_input(&format, fixture("small.mp4").c_str(), nullptr, nullptr), 0);
  AVCodecContext* codec = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
  AVFrame* frame = av_frame_alloc();
  ASSERT_TRUE(frame);
  frame->width = 64;
  frame->height = 64;
  frame->format = AV_PIX_FMT_YUV420P;
  // Width, height and format must be set first, as they determine the buffers' sizes; 0 lets
  // FFmpeg pick the alignment.
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  AVFrame* rgbFrame = av_frame_alloc();
  // Comes from FFmpeg's allocator, so it must be freed with av_free or av_freep.
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(64 * 64 * 3));
  SwsContext* scaler = sws_getContext(64, 64, AV_PIX_FMT_YUV420P, 32, 32, AV_PIX_FMT_RGB24,
                                      SWS_POINT, nullptr, nullptr, nullptr);
  AVPacket* packet = av_packet_alloc();
  ASSERT_EQ(av_new_packet(packet, 128), 0);
  ASSERT_TRUE(codec && rgbFrame && buffer && scaler);

  // The pointers are passed by value, so these locals dangle afterwards and must not be used
  // again.
  release(format, codec, frame, rgbFrame, buffer, scaler, packet);
}

}  // namespace
}  // namespace kesti::test
