/*
 * Turns a loosely typed script argument into a VideoInfoParams. from() looks up the keys through
 * stringAt and int32At, which answer nothing for a missing key or a wrong kind, and then puts the
 * defaults in place. A params value that is not an object gives the defaults throughout.
 */
#include "VideoInfoParams.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace corvanto::modules {
namespace {

using Limits = std::numeric_limits<std::int32_t>;

// Text without leading digits, such as "" or "abc", gives 0 and not an absent value; "12.7px"
// gives 12.
std::int32_t intValueOfText(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  std::int64_t magnitude = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    // Capping at 2^32 keeps the next multiplication by ten within 64 bits however long the text
    // is, yet stays outside the 32-bit range, so "-99999999999" still clamps to -2147483648.
    magnitude = std::min<std::int64_t>(magnitude * 10 + (text[at] - '0'), std::int64_t{1} << 32);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, Limits::min(), Limits::max()));
}

std::optional<std::string> stringAt(const foundation::Value& params, const char* key) {
  const auto found = params.find(key);
  if (found == params.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<std::int32_t> int32At(const foundation::Value& params, const char* key) {
  const auto found = params.find(key);
  return found == params.end() ? std::nullopt : int32Value(*found);
}

}  // namespace

std::optional<std::int32_t> int32Value(const foundation::Value& value) {
  if (value.is_number()) return foundation::intValue(value);
  if (value.is_string()) return intValueOfText(value.get<std::string>());
  return std::nullopt;
}

VideoInfoParams VideoInfoParams::from(const foundation::Value& params) {
  VideoInfoParams result;
  if (!params.is_object()) return result;
  result.videoPath = stringAt(params, "videoPath");
  result.thumbnailName = stringAt(params, "thumbnailName");
  // Callers can then test for presence alone.
  if (result.thumbnailName && result.thumbnailName->empty()) result.thumbnailName.reset();
  result.thumbnailWidth = int32At(params, "thumbnailWidth").value_or(-1);
  result.thumbnailHeight = int32At(params, "thumbnailHeight").value_or(-1);
  result.thumbnailQuality = std::min(int32At(params, "thumbnailQuality").value_or(100), 100);
  return result;
}

}  // namespace corvanto::modules
