#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvanto::httpserver {

// The subtitle formats a browser can be given, by the file's extension in any case.
enum class BrowserSubtitle { SubRip, WebVtt };
std::optional<BrowserSubtitle> browserSubtitleOf(std::string_view fileName);

// A subtitle file as WebVTT, the one subtitle format browsers play: SubRip (.srt) has its
// timings rewritten, a WebVTT file passes. Either way the text comes out as UTF-8: a file that
// is not UTF-8 is read as Windows-1252, as most SubRip files of that kind are.
std::string webVttOfSubRip(std::string_view file);
std::string webVttOfWebVtt(std::string_view file);

}  // namespace corvanto::httpserver
