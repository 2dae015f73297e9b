/*
 * Builds the tags, headers and bodies of the web page's answers. A tag is computed from a body
 * once and passed back in with it for each answer, where it is compared with the tags the browser
 * sent; a match saves sending the body.
 */
#include "PageAnswer.h"

#include <cstdint>
#include <cstdio>

namespace corvanto::httpserver {

namespace {

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// RFC 9110 section 13.1.2: "*" or a list of tags, compared weakly.
bool holds(std::string_view ifNoneMatch, std::string_view etag) {
  // With the tag "b" in quotes, the header "a", W/"b" fails on its first entry, is cut after the
  // comma, and matches once the blank and the W/ are gone. An empty header holds nothing, so the
  // body is sent.
  while (!ifNoneMatch.empty()) {
    const auto comma = ifNoneMatch.find(',');
    std::string_view tag = trimmed(ifNoneMatch.substr(0, comma));
    if (tag == "*") return true;
    if (tag.starts_with("W/")) tag.remove_prefix(2);
    if (tag == etag) return true;
    if (comma == std::string_view::npos) break;
    ifNoneMatch.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::string entityTag(std::string_view body) {
  // FNV-1a: the tag tells versions apart, it guards nothing.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : body) {
    // The cast keeps bytes from 0x80 up from being sign-extended into the high bits where char is
    // signed. An empty body leaves the starting value, giving "cbf29ce484222325".
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  // Two quotes, 16 zero-padded digits and the terminator take 19 bytes.
  char tag[24];
  std::snprintf(tag, sizeof tag, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return tag;
}

void addPageHeaders(httplib::Response& res) {
  // Inline scripts and styles are refused under this policy, so the page has to keep them in files
  // of their own. The last three directives do not fall back to default-src and so are spelled
  // out.
  res.set_header("Content-Security-Policy",
                 "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; media-src 'self'; "
                 "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
}

void answerRevalidated(const httplib::Request& req, httplib::Response& res, const std::string& body,
                       const std::string& contentType, const std::string& etag) {
  // Both headers are set before the comparison, so a 304 carries them as well as a full answer.
  res.set_header("ETag", etag);
  res.set_header("Cache-Control", "no-cache");
  if (holds(req.get_header_value("If-None-Match"), etag)) {
    res.status = 304;
    return;
  }
  // A range of a page file is no use to anyone: the page goes out whole.
  const_cast<httplib::Request&>(req).ranges.clear();
  res.set_content(body, contentType);
}

}  // namespace corvanto::httpserver
