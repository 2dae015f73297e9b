#pragma once

#include <optional>
#include <string>

namespace corvanto::upnp {

// The device description TVs read: a MediaServer:1 with its three services, our icons, DLNA's
// DMS-1.50 and Samsung's product capabilities (subtitles).
std::string deviceDescription(const std::string& friendlyName, const std::string& udn, const std::string& version);

// The server's UDN ("uuid:..."), made once and kept in `path`, so a restart or a new address is
// the same server to every TV. Absent when it can be neither read nor kept.
std::optional<std::string> lastingUdn(const std::string& path);

}  // namespace corvanto::upnp
