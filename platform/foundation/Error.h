#pragma once

#include <cstdint>
#include <string>

namespace corvanto::foundation {

// An error object: a reverse-DNS domain of ours (com.kesti.corvanto.*) and an integer code.
struct Error {
  std::string domain;
  std::int64_t code = 0;
  bool operator==(const Error&) const = default;
};

}  // namespace corvanto::foundation
