#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "PageAnswer.h"
#include "RegularFile.h"
#include "WebVtt.h"

#include <algorithm>
#include <string>
#include <vector>

namespace corvanto::httpserver {

namespace {

// Subtitles are small text; a bigger file of that name is something else.
constexpr std::uint64_t kLargestSubtitle = 8 << 20;

const PageLibrary::Subtitle* findSubtitle(const PageLibrary* library, const std::string& videoName,
                                          const std::string& fileName) {
  if (!library) return nullptr;
  const auto sources = library->webVttSources.find(videoName);
  if (sources == library->webVttSources.end()) return nullptr;
  const auto found = std::find_if(sources->second.begin(), sources->second.end(),
                                  [&](const auto& subtitle) { return subtitle.name == fileName; });
  return found == sources->second.end() ? nullptr : &*found;
}

}  // namespace

// "/web/vtt/<video name>/<file name>": a subtitle file the page offers for that video, as
// WebVTT. Only a file the page library lists for the video is read.
httplib::Server::Handler KestiHttpServerInner::prepareForPageSubtitleInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    const auto [videoName, fileName] = subtitleRequest(req.path);

    const auto library = pageLibrary();
    const PageLibrary::Subtitle* subtitle = findSubtitle(library.get(), videoName, fileName);
    auto file = subtitle ? RegularFile::open(subtitle->path) : std::nullopt;
    if (!file || file->length() > kLargestSubtitle) {
      res.status = 404;
      return;
    }
    std::string bytes(file->length(), '\0');
    if (!file->readAt(bytes.data(), bytes.size(), 0)) {
      res.status = 404;
      return;
    }
    const std::string vtt =
        browserSubtitleOf(fileName) == BrowserSubtitle::WebVtt ? webVttOfWebVtt(bytes) : webVttOfSubRip(bytes);
    answerRevalidated(req, res, vtt, "text/vtt; charset=utf-8", entityTag(vtt));
  };
}

}  // namespace corvanto::httpserver
