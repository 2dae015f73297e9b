#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvanto::foundation {

// A parsed URL string, as Foundation's URLWithString parses what Corvanto hands it: file URLs
// and plain absolute paths.
class Url {
 public:
  // Absent when the text holds a character that a URL cannot hold (a blank, for example) or a
  // "%" that is not followed by two hex digits.
  static std::optional<Url> urlWithString(std::string_view text);

  const std::string& scheme() const { return scheme_; }
  // The path component, percent-decoded.
  const std::string& path() const { return path_; }

 private:
  std::string scheme_;
  std::string path_;
};

// Decodes every %XX escape; text without escapes comes back unchanged.
std::string percentDecode(std::string_view text);

}  // namespace corvanto::foundation
