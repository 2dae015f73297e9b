#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace corvanto::httpserver {

// A strong entity tag of `body`, quoted as the header carries it.
std::string entityTag(std::string_view body);

// What every answer of the page's routes carries: the page may load only from its own origin,
// and a browser must not guess another type than the one given.
void addPageHeaders(httplib::Response& res);

// Answers `body`, or 304 when the request's If-None-Match already holds `etag`. Browsers ask
// again at every load, so a new library or a new page shows at once and costs a 304 otherwise.
void answerRevalidated(const httplib::Request& req, httplib::Response& res, const std::string& body,
                       const std::string& contentType, const std::string& etag);

}  // namespace corvanto::httpserver
