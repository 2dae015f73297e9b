#pragma once

#include "kestiffmpeg.h"

#include <string>

namespace corvanto::modules {

// libKestiFFmpeg, loaded by the first probe rather than when the process starts: it brings the
// whole of FFmpeg, a hundred libraries whose loading would otherwise hold up the window's first
// frame. It is looked for where the executable looks for its own libraries (its runpath), in
// the build's bundle as where it is installed.
class KestiFFmpegLibrary {
 public:
  using GetVideoInfo = decltype(&kesti_get_video_info);

  // The library's probe, or null with why the library could not be loaded in `error`. Loads the
  // library once; safe on any thread.
  static GetVideoInfo getVideoInfo(std::string& error);
};

}  // namespace corvanto::modules
