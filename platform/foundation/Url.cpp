/*
 * Turns paths into URL text and URL text back into a scheme and a path. Parsing first checks the
 * whole text, then peels off the scheme, the query or fragment and the authority, and decodes what
 * is left. Building goes the other way through one escaping loop, whose character test decides
 * what stays readable.
 */
#include "Url.h"

#include <cctype>

namespace corvanto::foundation {
namespace {

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Call it only for characters that isHex accepts; 'F' and 'f' both give 5 + 10 = 15.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// RFC 3986 section 2: unreserved, gen-delims and sub-delims; "%" is checked separately.
bool isUrlCharacter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case ':': case '/': case '?': case '#': case '[': case ']': case '@':
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

bool isValidUrlText(std::string_view text) {
  bool inFragment = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%4" has size 2, so 0 + 2 >= 2 rejects it, while
      // "%41" passes.
      if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
      i += 2;
    } else if (c == '#') {
      // A "#" starts the fragment and may not occur inside it, so a second one makes the text
      // invalid.
      if (inFragment) return false;
      inFragment = true;
    } else if (!isUrlCharacter(c)) {
      return false;
    }
  }
  return true;
}

// RFC 3986 section 3.1: scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." )
size_t schemeLength(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return 0;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return 0;
  for (size_t i = 1; i < colon; ++i) {
    const char c = text[i];
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return 0;
  }
  return colon;
}

// RFC 3986 section 3.3: pchar = unreserved / pct-encoded / sub-delims / ":" / "@"; and "/".
bool isPathCharacter(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  switch (c) {
    case '-': case '.': case '_': case '~':
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
    case ':': case '@': case '/':
      return true;
    default:
      return false;
  }
}

bool isUnreserved(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' || c == '~';
}

void appendEscaped(std::string& out, std::string_view text, bool (*keeps)(char)) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (const char c : text) {
    if (keeps(c)) {
      out += c;
    } else {
      // Without the unsigned cast a byte such as 0xC3 could be negative and index outside the
      // digit table; here it gives "%C3".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    }
  }
}

}  // namespace

std::string fileURLString(std::string_view path, bool isDirectory) {
  std::string url = "file://";
  appendEscaped(url, path, &isPathCharacter);
  if (isDirectory && !url.ends_with('/')) url += '/';
  return url;
}

std::string percentEncodedSegment(std::string_view text) {
  std::string segment;
  appendEscaped(segment, text, &isUnreserved);
  return segment;
}

std::string percentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // An incomplete or malformed escape is copied as it stands; "%41" becomes 4 * 16 + 1 = 65,
    // "A".
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      decoded += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

std::optional<Url> Url::urlWithString(std::string_view text) {
  if (!isValidUrlText(text)) return std::nullopt;
  Url url;
  std::string_view rest = text;
  if (const size_t length = schemeLength(text)) {
    url.scheme_ = std::string(text.substr(0, length));
    rest.remove_prefix(length + 1);
  }
  // The cut comes before decoding, so an escaped "%3F" stays in the path as "?" and does not start
  // a query.
  rest = rest.substr(0, rest.find_first_of("?#"));
  // RFC 3986 section 3.2: an authority follows "//" and ends at the next "/".
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  url.path_ = percentDecode(rest);
  return url;
}

}  // namespace corvanto::foundation
