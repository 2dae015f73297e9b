#pragma once

#include "tests/support/Subprocess.h"

#include <filesystem>
#include <string>
#include <vector>

namespace corvanto::testing {

// A video that ffmpeg draws from one of its test pictures.
struct SampleVideo {
  std::string picture = "testsrc";  // testsrc, testsrc2, smptebars, ...
  std::string size = "320x240";
  int rate = 10;
  int seconds = 1;
  bool sound = false;  // a 440 Hz tone beside the picture
  // Codec and container options; ffmpeg's defaults for the file's extension when empty.
  std::vector<std::string> encoding = {"-pix_fmt", "yuv420p"};
};

// Writes the video at path; ffmpeg's status and its words on failure.
ProcessResult makeSampleVideo(const std::filesystem::path& path, const SampleVideo& video = {});

}  // namespace corvanto::testing
