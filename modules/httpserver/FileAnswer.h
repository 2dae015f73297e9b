#pragma once

#include "RegularFile.h"

#include <httplib.h>

#include <string>

namespace corvanto::httpserver {

// Answers with the file streamed from disk rather than held in memory: 200 with the whole file,
// 206 for one satisfiable range, 416 when no range is satisfiable, and 200 with the whole file
// for several ranges, as the library's multipart answer with a provider is broken. The
// connection stays open for the client's next request.
void answerWithFile(const httplib::Request& req, httplib::Response& res, RegularFile file,
                    const std::string& contentType);

}  // namespace corvanto::httpserver
