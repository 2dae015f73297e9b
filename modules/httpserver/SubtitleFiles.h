#pragma once

#include "MediaItems.h"

#include "platform/foundation/Value.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace corvanto::httpserver {

struct SubtitleFile {
  std::string name;
  std::string path;
};

// The subtitle files of a set of videos, each folder listed once. A subtitle file belongs to the
// videos whose file name, less its extension, begins its name before a "." ("Film.mp4":
// "Film.srt", "Film.en.srt"); in a folder of one video, to that video. Formats are the record's
// subtitle extensions.
class SubtitleIndex {
 public:
  SubtitleIndex(const std::vector<std::string>& videoPaths, const foundation::Value* formats);

  // By name, for the video at this real path; empty for a video the index was not made for.
  const std::vector<SubtitleFile>& of(const std::string& videoPath) const;

 private:
  std::unordered_map<std::string, std::vector<SubtitleFile>> byVideo_;
};

// The real paths of the record's videos, in record order; items without one are left out.
std::vector<std::string> videoPathsOf(const MediaRecord* record);

// The subtitles of one video of the record, by the same rule.
std::vector<SubtitleFile> subtitlesOfVideo(const MediaRecord* record, const foundation::Value* formats,
                                           const std::string& videoPath);

}  // namespace corvanto::httpserver
