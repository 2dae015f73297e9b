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

// The file URL of an absolute path as Foundation writes it: "file://" and the path with every
// byte outside RFC 3986's path characters escaped as %XX; a folder's URL ends in "/".
std::string fileURLString(std::string_view path, bool isDirectory);

// `text` as one segment of a URL path: every byte but RFC 3986's unreserved characters escaped
// as %XX, "/" too.
std::string percentEncodedSegment(std::string_view text);

// Decodes every %XX escape; text without escapes comes back unchanged.
std::string percentDecode(std::string_view text);

}  // namespace corvanto::foundation
