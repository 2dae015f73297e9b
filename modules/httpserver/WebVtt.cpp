#include "WebVtt.h"

#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

#include <cstdio>
#include <regex>
#include <string>

namespace corvanto::httpserver {

namespace {

// Windows-1252 at 0x80 to 0x9F; its other bytes are Latin-1's.
constexpr char16_t kWindows1252C1[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The file's text as UTF-8 with "\n" line ends and no byte order mark.
std::string textOf(std::string_view file) {
  if (file.starts_with("\xEF\xBB\xBF")) file.remove_prefix(3);
  std::string text;
  text.reserve(file.size());
  const bool utf8 = foundation::isValidUtf8(file);
  for (std::size_t i = 0; i < file.size(); ++i) {
    const auto byte = static_cast<unsigned char>(file[i]);
    if (byte == '\r') {
      text += '\n';
      if (i + 1 < file.size() && file[i + 1] == '\n') ++i;
    } else if (utf8 || byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      appendUtf8(text, byte < 0xA0 ? kWindows1252C1[byte - 0x80] : byte);
    }
  }
  return text;
}

// SubRip writes "01:02:03,456"; WebVTT wants "01:02:03.456", with at least two digits of hours
// and exactly three of milliseconds. A shorter fraction is a fraction: ",5" is half a second.
std::string timestamp(const std::ssub_match& hours, const std::ssub_match& minutes, const std::ssub_match& seconds,
                      const std::ssub_match& fraction) {
  std::string milliseconds = fraction.str();
  milliseconds.resize(3, '0');
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%s", std::stoi(hours.str()), std::stoi(minutes.str()),
                std::stoi(seconds.str()), milliseconds.c_str());
  return text;
}

constexpr std::size_t kLongestTiming = 200;

}  // namespace

std::optional<BrowserSubtitle> browserSubtitleOf(std::string_view fileName) {
  const std::string extension = foundation::lowercasedASCII(foundation::pathExtension(fileName));
  if (extension == "srt") return BrowserSubtitle::SubRip;
  if (extension == "vtt") return BrowserSubtitle::WebVtt;
  return std::nullopt;
}

std::string webVttOfSubRip(std::string_view file) {
  // Anything after the second time (SubRip's box coordinates) is no WebVTT cue setting.
  static const std::regex timing(
      R"(^\s*(\d{1,4}):(\d{1,2}):(\d{1,2})[,.](\d{1,3})\s*-->\s*(\d{1,4}):(\d{1,2}):(\d{1,2})[,.](\d{1,3}).*)");
  const std::string text = textOf(file);
  std::string vtt = "WEBVTT\n\n";
  vtt.reserve(text.size() + text.size() / 8);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    std::smatch match;
    // std::regex recurses per character: only a line that can be a timing goes through it.
    if (line.size() <= kLongestTiming && line.find("-->") != std::string::npos && std::regex_match(line, match, timing)) {
      vtt += timestamp(match[1], match[2], match[3], match[4]) + " --> " +
             timestamp(match[5], match[6], match[7], match[8]);
    } else {
      // An arrow in a cue's text would start a cue of its own.
      std::string cueText = line;
      for (auto arrow = cueText.find("-->"); arrow != std::string::npos; arrow = cueText.find("-->", arrow)) {
        cueText.replace(arrow, 3, "->");
      }
      vtt += cueText;
    }
    vtt += '\n';
    start = end + 1;
  }
  return vtt;
}

std::string webVttOfWebVtt(std::string_view file) { return textOf(file); }

}  // namespace corvanto::httpserver
