/*
 * Shared pieces of the answers to TVs: a check for time seeking that an endpoint makes first,
 * returning at once when it is true, the DLNA headers, and the base of links.
 */
#include "TvAnswer.h"

namespace corvanto::httpserver {

bool refuseTimeSeek(const httplib::Request& req, httplib::Response& res) {
  if (!req.has_header("TimeSeekRange.dlna.org")) return false;
  res.status = 406;
  return true;
}

void addTvHeaders(const httplib::Request& req, httplib::Response& res, TransferMode mode,
                  std::string_view contentFeatures) {
  res.set_header("Accept-Ranges", "bytes");
  res.set_header("transferMode.dlna.org", mode == TransferMode::Streaming ? "Streaming" : "Interactive");
  if (req.get_header_value("getcontentFeatures.dlna.org") == "1") {
    res.set_header("contentFeatures.dlna.org", std::string(contentFeatures));
  }
}

std::string baseUrlOf(const httplib::Request& req) {
  const bool v6 = req.local_addr.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + req.local_addr + "]" : req.local_addr) + ":" + std::to_string(req.local_port);
}

}  // namespace corvanto::httpserver
