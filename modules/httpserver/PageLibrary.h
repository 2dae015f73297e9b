#pragma once

#include "platform/foundation/Value.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanto::httpserver {

// The library as the web page reads it, made once per loaded record: what the page shows and
// the URLs it plays, and never a path of the file system.
struct PageLibrary {
  struct Subtitle {
    std::string name;
    std::string path;
  };
  std::string json;
  std::string etag;
  // By video name as its media URL ends ("3.mp4"): its subtitle files that play in a browser.
  std::unordered_map<std::string, std::vector<Subtitle>> webVttSources;
};

// Each folder of the record's videos is listed once. A subtitle file belongs to the videos
// whose file name, less its extension, begins its name before a "." ("Film.mp4": "Film.srt",
// "Film.en.srt"); in a folder of one video, to that video.
std::shared_ptr<const PageLibrary> makePageLibrary(const foundation::Value* record, const foundation::Value* formats);

}  // namespace corvanto::httpserver
