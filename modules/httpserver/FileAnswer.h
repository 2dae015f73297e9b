#pragma once

#include "RegularFile.h"

#include <httplib.h>

#include <string>

namespace corvanto::httpserver {

// What a request's Range header comes to for a file of `length` bytes. The library answers from
// the request's own range list, which it neither shortens to the file nor serves correctly with
// several ranges: for one satisfiable range the list is set to it; for none the answer is 416
// with the file's length; with several the list is left for the caller to settle.
enum class RequestedRanges { None, One, Several, Unsatisfiable };
RequestedRanges settleRequestedRanges(const httplib::Request& req, httplib::Response& res, std::uint64_t length);

// Answers with the file streamed from disk rather than held in memory: 200 with the whole file,
// 206 for one satisfiable range, 416 when no range is satisfiable, and 200 with the whole file
// for several ranges, as the library's multipart answer with a provider is broken. The
// connection stays open for the client's next request.
void answerWithFile(const httplib::Request& req, httplib::Response& res, RegularFile file,
                    const std::string& contentType);

}  // namespace corvanto::httpserver
