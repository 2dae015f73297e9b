#pragma once

#include "Error.h"

#include <optional>
#include <string>
#include <vector>

namespace corvanto::foundation {

struct CommandResult {
  bool launched = false;
  // Everything the program wrote to its standard output; absent when it is not valid UTF-8.
  std::optional<std::string> output;
  // Why the launch failed; absent when it succeeded.
  std::optional<Error> error;
};

inline constexpr const char* kTaskErrorDomain = "com.kesti.corvanto.foundation.task";

// Starts the program (no shell) with the arguments, reads its standard output to the end and
// waits for it. Standard input and standard error are inherited.
CommandResult runCommand(const std::string& launchPath, const std::vector<std::string>& arguments);

// Starts the program (no shell) with the arguments and does not wait for it: it runs in a
// session of its own, with default signal handling, and is reaped when it ends. Answers why it
// could not start; absent when it started.
std::optional<Error> launchDetachedTask(const std::string& launchPath, const std::vector<std::string>& arguments);

// Whether the bytes are well-formed UTF-8 (RFC 3629: no overlongs, no surrogates, <= U+10FFFF).
bool isValidUtf8(const std::string& bytes);

}  // namespace corvanto::foundation
