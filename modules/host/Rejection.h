#pragma once

#include "platform/foundation/Error.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvanto::host {

// What a promise is rejected with: a code text, a message and an error object, the last two
// optional.
struct Rejection {
  std::string code;
  std::optional<std::string> message;
  std::optional<foundation::Error> error;
  bool operator==(const Rejection&) const = default;
};

// The modules' failure shape: the code as the decimal text of the negative number, the
// message, and an error of the module's domain carrying the same number.
Rejection makeRejection(std::string_view domain, std::int64_t code, std::string message);

}  // namespace corvanto::host
