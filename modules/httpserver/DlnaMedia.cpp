/*
 * Maps a file name to the MIME type or format name of a video or subtitle, going by its extension
 * alone and not by the content. Both MIME lookups share mimeIn, which scans a fixed table and
 * falls back to the type its caller names.
 */
#include "DlnaMedia.h"

#include "platform/foundation/Path.h"

#include <array>
#include <utility>

namespace corvanto::httpserver {

namespace {

struct Type {
  std::string_view extension;
  std::string_view mime;
};

// Entries have to be in lower case, since they are compared with a lower-cased extension. The
// array's size follows from the list.
constexpr std::array kVideoTypes{
    Type{"mp4", "video/mp4"},        Type{"m4v", "video/mp4"},         Type{"mkv", "video/x-matroska"},
    Type{"webm", "video/webm"},      Type{"avi", "video/x-msvideo"},   Type{"divx", "video/x-msvideo"},
    Type{"mov", "video/quicktime"},  Type{"ts", "video/mp2t"},         Type{"m2ts", "video/mp2t"},
    Type{"mts", "video/mp2t"},       Type{"mpg", "video/mpeg"},        Type{"mpeg", "video/mpeg"},
    Type{"wmv", "video/x-ms-wmv"},   Type{"3gp", "video/3gpp"},        Type{"flv", "video/x-flv"},
    Type{"ogv", "video/ogg"},        Type{"rmvb", "application/vnd.rn-realmedia-vbr"},
    Type{"vob", "video/mpeg"},
};

constexpr std::array kSubtitleTypes{
    Type{"srt", "text/srt"}, Type{"ass", "text/x-ass"}, Type{"ssa", "text/x-ssa"},
    Type{"vtt", "text/vtt"}, Type{"smi", "smi/caption"}, Type{"sub", "text/plain"},
};

template <std::size_t N>
std::string mimeIn(const std::array<Type, N>& types, std::string_view fileName, std::string_view otherwise) {
  // Lower-casing here lets Film.MKV find the mkv entry and give video/x-matroska.
  const std::string extension = foundation::lowercasedASCII(foundation::pathExtension(fileName));
  for (const Type& type : types) {
    if (type.extension == extension) return std::string(type.mime);
  }
  return std::string(otherwise);
}

}  // namespace

std::string videoMimeType(std::string_view fileName) {
  return mimeIn(kVideoTypes, fileName, "application/octet-stream");
}

std::string subtitleMimeType(std::string_view fileName) { return mimeIn(kSubtitleTypes, fileName, "text/plain"); }

// Unlike the MIME lookups, this uses no table: an extension missing from kSubtitleTypes is still
// returned, in lower case.
std::string subtitleFormat(std::string_view fileName) {
  return foundation::lowercasedASCII(foundation::pathExtension(fileName));
}

}  // namespace corvanto::httpserver
