#pragma once

#include "platform/foundation/Error.h"

#include <functional>
#include <optional>
#include <string>

namespace corvanto::httpserver {

// The error domain of every failure the media service reports to the script.
inline constexpr const char* kMediaServiceErrorDomain = "com.kesti.corvanto.httpserver";

// How the server and socket objects report an outcome to the module: on success the last
// three values are absent; on failure they are the code text, a sentence and the error.
using HandleResultBlock =
    std::function<void(bool success, std::optional<std::string> code, std::optional<std::string> message,
                       std::optional<foundation::Error> error)>;

// Reports the failure `code` with `message` in the media service's shape.
inline void reportFailure(const HandleResultBlock& completion, std::int64_t code, std::string message) {
  const foundation::Rejection failure = foundation::makeRejection(kMediaServiceErrorDomain, code, std::move(message));
  completion(false, failure.code, failure.message, failure.error);
}

}  // namespace corvanto::httpserver
