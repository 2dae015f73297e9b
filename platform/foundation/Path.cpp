/*
 * Splits and joins paths purely as text, without touching the disk. Trailing slashes are trimmed
 * first, so a folder gives the same answer with or without them.
 */
#include "Path.h"

#include <algorithm>
#include <cctype>

namespace corvanto::foundation {
namespace {

// The path without trailing slashes, keeping a lone root slash.
std::string_view trimTrailingSlashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::string lastPathComponent(std::string_view path) {
  path = trimTrailingSlashes(path);
  if (path == "/") return "/";
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string stringByDeletingLastPathComponent(std::string_view path) {
  path = trimTrailingSlashes(path);
  if (path == "/") return "/";
  const auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return "";
  // A slash at index 0 is kept, so "/a" gives "/". The second trim handles doubled slashes:
  // "/tmp//a" is cut to "/tmp/" and then to "/tmp".
  return std::string(trimTrailingSlashes(path.substr(0, slash == 0 ? 1 : slash)));
}

std::string pathExtension(std::string_view path) {
  const std::string name = lastPathComponent(path);
  const auto dot = name.rfind('.');
  // "archive.tar.gz" gives "gz", ".profile" gives "", and so does a name that ends in its dot.
  if (dot == std::string::npos || dot == 0 || name == "/") return "";
  return name.substr(dot + 1);
}

std::string stringByAppendingPathComponent(std::string_view path, std::string_view component) {
  while (!component.empty() && component.front() == '/') component.remove_prefix(1);
  std::string joined(trimTrailingSlashes(path));
  // An empty path gets no slash, so "" and "a" join to "a" and not to "/a".
  if (!joined.empty() && joined.back() != '/') joined += '/';
  joined += component;
  return std::string(trimTrailingSlashes(joined));
}

bool hasSuffix(std::string_view text, std::string_view suffix) {
  return !suffix.empty() && text.ends_with(suffix);
}

std::string lowercasedASCII(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
    // Bytes from 0x80 up bypass tolower, whose answer for them depends on the locale and could
    // break UTF-8.
    return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
  });
  return lower;
}

}  // namespace corvanto::foundation
