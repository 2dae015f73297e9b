/*
 * Writes media objects as DIDL-Lite, the XML in which a UPnP server describes its content. A
 * DidlWriter opens the root element when it is made, appends one element per add and closes the
 * root in finish, which gives the text away and so has to be the last call. A PropertyFilter
 * decides which optional properties are written; ids, titles and classes go in regardless. Text
 * from outside passes through appendEscaped, which also replaces bytes that XML cannot carry, so
 * one odd file name cannot break the whole answer.
 */
#include "Didl.h"

#include "modules/httpserver/DlnaMedia.h"

#include "platform/foundation/Url.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace corvanto::upnp {

namespace {

// U+FFFD, the replacement character, in UTF-8.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// The length of the UTF-8 sequence at the start of `text` that XML allows, or 0.
std::size_t allowedSequence(std::string_view text) {
  // Without the cast, bytes from 0x80 up could be negative and fail the range tests below. Byte 0
  // is read at once, so the text must not be empty.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  // Of the control characters below 0x20, XML 1.0 allows just tab, line feed and carriage return.
  if (lead < 0x80) return lead >= 0x20 || lead == '\t' || lead == '\n' || lead == '\r' ? 1 : 0;
  std::size_t length = 0;
  std::uint32_t code = 0;
  // 0xC0 and 0xC1 could only begin overlong forms, so the two-byte range starts at 0xC2.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: for C3 A9, code starts as 3 and becomes (3 << 6) |
    // 0x29 = 0xE9, which is "é".
    code = (code << 6) | (byte(i) & 0x3F);
  }
  // Refuses a character spelled with more bytes than it needs: E0 80 80 decodes to 0, below the
  // 0x800 where three bytes begin.
  const bool shortest = (length == 2) || (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000);
  // Surrogates, U+FFFE and U+FFFF are outside XML's character range even when their bytes are well
  // formed.
  const bool allowed = code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF;
  return shortest && allowed ? length : 0;
}

// The name is written as it stands and just the value is escaped, so names must be literals that
// are valid in XML.
void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendEscaped(out, value);
  out += '"';
}

void appendElement(std::string& out, std::string_view name, std::string_view text) {
  out += '<';
  out += name;
  out += '>';
  appendEscaped(out, text);
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

void appendEscaped(std::string& out, std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = allowedSequence(text);
    if (length == 0) {
      out += kReplacement;
      // Moves on by one byte, so reading resumes at the next possible character. A three-byte
      // sequence cut to E2 82 yields two replacement characters.
      text.remove_prefix(1);
      continue;
    }
    // Looking at the first byte is enough: longer sequences start at 0xC2 or above and cannot be
    // mistaken for these ASCII characters.
    switch (text.front()) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.append(text.substr(0, length));
    }
    text.remove_prefix(length);
  }
}

std::string dateText(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The time is given in UTC, so the result does not depend on the computer's time zone; 0 gives
  // 1970-01-01T00:00:00.
  gmtime_r(&time, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
  return text;
}

std::string durationText(double seconds) {
  // Rounding once, before the split, lets a carry reach all fields: 59.9996 becomes 60000 ms and
  // reads 0:01:00.000, not 0:00:60.000. Negative input counts as 0, and hours may grow past two
  // digits.
  const auto milliseconds = static_cast<std::uint64_t>(std::llround(std::max(0.0, seconds) * 1000));
  char text[40];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%03llu",
                static_cast<unsigned long long>(milliseconds / 3600000),
                static_cast<unsigned long long>(milliseconds / 60000 % 60),
                static_cast<unsigned long long>(milliseconds / 1000 % 60),
                static_cast<unsigned long long>(milliseconds % 1000));
  return text;
}

PropertyFilter::PropertyFilter(std::string_view filter) {
  std::size_t start = 0;
  // The start may equal the size, which happens for an empty filter or after a trailing comma;
  // that last piece is empty and is dropped.
  while (start <= filter.size()) {
    const std::size_t comma = filter.find(',', start);
    const std::string property = trimmed(filter.substr(start, comma == std::string_view::npos ? comma : comma - start));
    if (property == "*") all_ = true;
    if (!property.empty()) properties_.push_back(property);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  // A filter that names nothing, such as "" or " , ", asks for everything rather than nothing.
  if (properties_.empty()) all_ = true;
}

// Names are compared exactly, so "res@size" in the filter does not by itself make wants("res")
// true.
bool PropertyFilter::wants(std::string_view property) const {
  if (all_) return true;
  for (const std::string& listed : properties_) {
    if (listed == property) return true;
  }
  return false;
}

DidlWriter::DidlWriter(std::string baseUrl, PropertyFilter filter)
    : baseUrl_(std::move(baseUrl)), filter_(std::move(filter)) {
  // Declares the prefixes that the elements below use; a new prefix there needs its namespace
  // here, or the document no longer parses.
  out_ =
      "<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\" xmlns:dlna=\"urn:schemas-dlna-org:metadata-1-0/\" "
      "xmlns:sec=\"http://www.sec.co.kr/\">";
}

void DidlWriter::add(const MediaObject& object) {
  if (object.container) {
    addContainer(object);
  } else {
    addItem(object);
  }
}

std::string DidlWriter::finish() {
  out_ += "</DIDL-Lite>";
  // The text is moved out, so the writer must not be used after this.
  return std::move(out_);
}

void DidlWriter::addContainer(const MediaObject& object) {
  out_ += "<container";
  appendAttribute(out_, "id", object.id);
  appendAttribute(out_, "parentID", object.parentId);
  out_ += " restricted=\"1\" searchable=\"1\"";
  // The property is accepted in both spellings, with and without the element's name.
  if (filter_.wants("@childCount") || filter_.wants("container@childCount")) {
    appendAttribute(out_, "childCount", std::to_string(object.children.size()));
  }
  out_ += '>';
  appendElement(out_, "dc:title", object.title);
  appendElement(out_, "upnp:class", "object.container.storageFolder");
  // -1 is the value UPnP defines for an unknown amount of storage.
  if (filter_.wants("upnp:storageUsed")) appendElement(out_, "upnp:storageUsed", "-1");
  out_ += "</container>";
}

void DidlWriter::addItem(const MediaObject& object) {
  // Requires an object with a video. add sends everything that is not a container here, so the
  // tree must give each item one.
  const TvVideo& video = *object.video;
  // Encoded once for both the video's link and the subtitle links, which contain the same segment.
  const std::string encodedName = foundation::percentEncodedSegment(video.fileName);
  out_ += "<item";
  appendAttribute(out_, "id", object.id);
  appendAttribute(out_, "parentID", object.parentId);
  if (!object.refId.empty()) appendAttribute(out_, "refID", object.refId);
  out_ += " restricted=\"1\">";
  appendElement(out_, "dc:title", video.title);
  appendElement(out_, "upnp:class", "object.item.videoItem");
  if (video.modified > 0 && filter_.wants("dc:date")) appendElement(out_, "dc:date", dateText(video.modified));
  // Left empty when there is no thumbnail; the album art and the image resource below both test
  // for that.
  const std::string thumbnailUrl =
      video.thumbnailName.empty()
          ? std::string()
          : baseUrl_ + std::string(httpserver::kTvThumbnailRoute) + foundation::percentEncodedSegment(video.thumbnailName);
  if (!thumbnailUrl.empty() && filter_.wants("upnp:albumArtURI")) {
    out_ += "<upnp:albumArtURI dlna:profileID=\"JPEG_TN\">";
    appendEscaped(out_, thumbnailUrl);
    out_ += "</upnp:albumArtURI>";
  }
  // The path names the video first and the subtitle second, as in "film.mkv/film.srt" after the
  // route.
  auto subtitleUrl = [&](const httpserver::SubtitleFile& subtitle) {
    return baseUrl_ + std::string(httpserver::kTvSubtitleRoute) + encodedName + "/" +
           foundation::percentEncodedSegment(subtitle.name);
  };
  // This element announces the first subtitle alone; the resources at the end list all of them.
  if (!video.subtitles.empty() && filter_.wants("sec:CaptionInfoEx")) {
    out_ += "<sec:CaptionInfoEx";
    appendAttribute(out_, "sec:type", httpserver::subtitleFormat(video.subtitles.front().name));
    out_ += '>';
    appendEscaped(out_, subtitleUrl(video.subtitles.front()));
    out_ += "</sec:CaptionInfoEx>";
  }
  // Without "res" the item ends here, with no link to the video, its image resource or its
  // subtitles, even if the filter names "res@size".
  if (!filter_.wants("res")) {
    out_ += "</item>";
    return;
  }
  out_ += "<res";
  appendAttribute(out_, "protocolInfo",
                  "http-get:*:" + httpserver::videoMimeType(video.fileName) + ":" + std::string(httpserver::kVideoFeatures));
  if (filter_.wants("res@size")) appendAttribute(out_, "size", std::to_string(video.size));
  // A duration of 0 or less is left out rather than written as 0:00:00.000; the resolution
  // likewise needs both sides above zero.
  if (video.duration > 0 && filter_.wants("res@duration")) appendAttribute(out_, "duration", durationText(video.duration));
  if (video.width > 0 && video.height > 0 && filter_.wants("res@resolution")) {
    appendAttribute(out_, "resolution", std::to_string(video.width) + "x" + std::to_string(video.height));
  }
  out_ += '>';
  appendEscaped(out_, baseUrl_ + std::string(httpserver::kTvVideoRoute) + encodedName);
  out_ += "</res>";
  // Written after the video's own resource, so a client that takes the first one gets the video
  // and not the picture.
  if (!thumbnailUrl.empty()) {
    out_ += "<res";
    appendAttribute(out_, "protocolInfo", "http-get:*:image/jpeg:" + std::string(httpserver::kThumbnailFeatures));
    out_ += '>';
    appendEscaped(out_, thumbnailUrl);
    out_ += "</res>";
  }
  for (const auto& subtitle : video.subtitles) {
    out_ += "<res";
    appendAttribute(out_, "protocolInfo", "http-get:*:" + httpserver::subtitleMimeType(subtitle.name) + ":*");
    out_ += '>';
    appendEscaped(out_, subtitleUrl(subtitle));
    out_ += "</res>";
  }
  out_ += "</item>";
}

}  // namespace corvanto::upnp
