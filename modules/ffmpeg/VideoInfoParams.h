#pragma once

#include "platform/foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace corvanto::modules {

// The script's fetchVideoInfo argument as the probe needs it. Strings count only as strings,
// numbers as numbers or numeric strings (read as 32-bit integers, fractions truncated); any other
// kind under a key counts as absent.
struct VideoInfoParams {
  std::optional<std::string> videoPath;
  // Absent when empty.
  std::optional<std::string> thumbnailName;
  std::int32_t thumbnailWidth = -1;
  std::int32_t thumbnailHeight = -1;
  // Capped at 100; lower values pass unchanged.
  std::int32_t thumbnailQuality = 100;

  static VideoInfoParams from(const foundation::Value& params);
};

// A value as a 32-bit integer: numbers truncated toward zero and clamped to the range, numeric
// text read like NSString's intValue (leading blanks, a sign, digits up to the first other
// character). Absent for any other kind.
std::optional<std::int32_t> int32Value(const foundation::Value& value);

}  // namespace corvanto::modules
