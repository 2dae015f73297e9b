/*
 * Judges a Host header value by its form alone, with no name lookup. A value that opens with a
 * bracket must hold an IPv6 address; otherwise a port is cut off, and what is left must be an IPv4
 * address or a listed name.
 */
#include "PageHost.h"

#include "platform/foundation/Path.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace corvanto::httpserver {

namespace {

bool isPort(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool isAddress(int family, std::string_view text) {
  unsigned char address[sizeof(in6_addr)];
  return ::inet_pton(family, std::string(text).c_str(), address) == 1;
}

}  // namespace

bool hostNamesThisComputer(std::string_view host, const std::vector<std::string>& names) {
  if (host.starts_with('[')) {
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view rest = host.substr(close + 1);
    return isAddress(AF_INET6, host.substr(1, close - 1)) && (rest.empty() || (rest[0] == ':' && isPort(rest.substr(1))));
  }
  std::string_view name = host;
  // An IPv6 address without brackets fails here: "fe80::1" leaves ":1" after its first colon,
  // which is no port.
  if (const auto colon = host.find(':'); colon != std::string_view::npos) {
    if (!isPort(host.substr(colon + 1))) return false;
    name = host.substr(0, colon);
  }
  if (isAddress(AF_INET, name)) return true;
  // "Box.local." is searched for as "box.local"; a lone "." becomes empty and is refused.
  if (name.ends_with('.')) name.remove_suffix(1);
  const std::string lower = foundation::lowercasedASCII(name);
  return !lower.empty() && std::find(names.begin(), names.end(), lower) != names.end();
}

}  // namespace corvanto::httpserver
