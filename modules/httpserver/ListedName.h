#pragma once

#include <string>
#include <string_view>

namespace corvanto::httpserver {

// A file name as a client sees it in a JSON list and hands it back in a request path. A name
// that is valid UTF-8 stands as it is. Any other name has every byte that is not part of a
// well-formed UTF-8 sequence, and every "%", written as %XX (upper-case hex): JSON cannot carry
// those bytes, and the library's percent-decoding of the request path gives them back.
std::string listedName(std::string_view fileName);

}  // namespace corvanto::httpserver
