#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Paths as the script holds them. The script's strings are Unicode text while a Linux file name
// is any bytes: a path that is not UTF-8 travels as its file URL, whose escapes keep every
// byte. A real path always starts with "/", so the two forms never mix.
namespace corvanto::foundation {

bool isValidUtf8(std::string_view text);

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629: no overlong forms, no
// surrogates, nothing past U+10FFFF); 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at);

// The path itself when it is UTF-8, else its file URL.
std::string scriptPathOf(std::string_view path);

// The bytes of a path that came from the script: a file URL decoded, anything else as it is.
std::string filePathOf(std::string_view scriptPath);

// A name fit to show: each byte that is not part of valid UTF-8 becomes U+FFFD.
std::string displayName(std::string_view name);

}  // namespace corvanto::foundation
