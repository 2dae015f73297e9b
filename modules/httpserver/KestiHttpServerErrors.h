#pragma once

#include "modules/host/Rejection.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace corvanto::httpserver {

// The error domain of every failure the media service reports to the script.
inline constexpr const char* kMediaServiceErrorDomain = "com.kesti.corvanto.httpserver";

// Every failure code of the media service; the script sees the number as the code text.
enum class MediaServiceFailure : std::int64_t {
  IllegalPort = -10,
  SocketSetupFailed = -12,
  NoSuchSocket = -20,
  CloseRefused = -21,
  SendFailed = -30,
  StartFailed = -40,
};

// How the server and socket objects report an outcome to the module: on success the last
// three values are absent; on failure they are the code text, a sentence and the error.
using HandleResultBlock =
    std::function<void(bool success, std::optional<std::string> code, std::optional<std::string> message,
                       std::optional<foundation::Error> error)>;

// The one way the module reports a failure: through `completion` when there is one.
inline void reportFailure(const HandleResultBlock& completion, MediaServiceFailure failure, std::string message) {
  if (!completion) return;
  host::Rejection rejection =
      host::makeRejection(kMediaServiceErrorDomain, static_cast<std::int64_t>(failure), std::move(message));
  completion(false, std::move(rejection.code), std::move(rejection.message), std::move(rejection.error));
}

inline void reportSuccess(const HandleResultBlock& completion) {
  if (completion) completion(true, std::nullopt, std::nullopt, std::nullopt);
}

}  // namespace corvanto::httpserver
