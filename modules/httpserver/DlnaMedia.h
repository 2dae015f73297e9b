#pragma once

#include <string>
#include <string_view>

namespace corvanto::httpserver {

// What TVs are told about the files they play, both in the media server's listings and in the
// answers of the routes for TVs: one place, so the two always agree.

// The routes for TVs; each is followed by the record's name of the file ("00000003.mp4"), the
// subtitle route by that name, "/" and the subtitle's file name.
inline constexpr std::string_view kTvVideoRoute = "/dlna/video/";
inline constexpr std::string_view kTvThumbnailRoute = "/dlna/thumbnail/";
inline constexpr std::string_view kTvSubtitleRoute = "/dlna/subtitle/";

// The longest side of the thumbnail TVs get: DLNA's JPEG_TN profile.
inline constexpr int kTvThumbnailSide = 160;

// Byte seeking only (OP=01), the file as it is (CI=0); streaming, background, connection
// stalling and DLNA 1.5 flags.
inline constexpr std::string_view kVideoFeatures =
    "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=01700000000000000000000000000000";
// A picture made for TVs from the thumbnail (CI=1), interactive.
inline constexpr std::string_view kThumbnailFeatures =
    "DLNA.ORG_PN=JPEG_TN;DLNA.ORG_OP=01;DLNA.ORG_CI=1;DLNA.ORG_FLAGS=00f00000000000000000000000000000";

// By file extension, any case; a video of another extension is sent as
// "application/octet-stream", which most TVs still try.
std::string videoMimeType(std::string_view fileName);
// The subtitle's type as TVs know it ("text/srt"), and the short name of its format ("srt").
std::string subtitleMimeType(std::string_view fileName);
std::string subtitleFormat(std::string_view fileName);

}  // namespace corvanto::httpserver
