#pragma once

#include "MediaItems.h"
#include "SubtitleFiles.h"

#include "platform/foundation/Value.h"

#include <memory>
#include <mutex>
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
std::shared_ptr<const PageLibrary> makePageLibrary(const MediaRecord* record, const foundation::Value* formats);

// The page's library of one pair of loaded records, made when a request first wants it: most
// households never open the page, and making it lists every folder of the library and holds
// the whole library as text again.
class PageLibraryOnce {
 public:
  PageLibraryOnce(std::shared_ptr<const MediaRecord> record, std::shared_ptr<const foundation::Value> formats);
  // Any thread; the first call makes it, the others wait for that one.
  std::shared_ptr<const PageLibrary> get() const;

 private:
  mutable std::once_flag made_;
  mutable std::shared_ptr<const MediaRecord> record_;
  mutable std::shared_ptr<const foundation::Value> formats_;
  mutable std::shared_ptr<const PageLibrary> library_;
};

}  // namespace corvanto::httpserver
