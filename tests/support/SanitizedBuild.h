#pragma once

namespace corvanto::testing {

// ASan and TSan builds run several times slower: a bound on how promptly something happens is
// wider there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

}  // namespace corvanto::testing
