#pragma once

#include "SubtitleFiles.h"

#include "platform/foundation/Value.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanto::httpserver {

// The library as the web page reads it, made once per loaded record: what the page shows and
// the URLs it plays, and never a path of the file system.
struct PageLibrary {
  using Subtitle = SubtitleFile;
  std::string json;
  std::string etag;
  // By video name as its media URL ends ("3.mp4"): its subtitle files that play in a browser.
  std::unordered_map<std::string, std::vector<Subtitle>> webVttSources;
};

// The subtitles of each video are those SubtitleIndex gives it.
std::shared_ptr<const PageLibrary> makePageLibrary(const foundation::Value* record, const foundation::Value* formats);

}  // namespace corvanto::httpserver
