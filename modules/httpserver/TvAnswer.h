#pragma once

#include <httplib.h>

#include <string>
#include <string_view>

namespace corvanto::httpserver {

// How a TV's transfer is to go: a video streams, a picture or subtitle file is fetched at once.
enum class TransferMode { Streaming, Interactive };

// The DLNA headers of an answer to a TV: the transfer mode, and the content features when the
// request asks for them. Time seeking is not offered: such a request is answered 406 and true
// returned, as the TV must then seek by bytes.
bool refuseTimeSeek(const httplib::Request& req, httplib::Response& res);
void addTvHeaders(const httplib::Request& req, httplib::Response& res, TransferMode mode,
                  std::string_view contentFeatures);

// "http://<address>:<port>" of the interface this request came in on, for links in the answer.
std::string baseUrlOf(const httplib::Request& req);

}  // namespace corvanto::httpserver
