#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvanto::foundation {

// One IPv4 address of a LAN interface, each address in dotted decimal.
struct IPv4Interface {
  std::string name;
  std::string address;
  std::string netmask;
  // address OR (NOT netmask)
  std::string broadcast;
  bool operator==(const IPv4Interface&) const = default;
};

// The IPv4 addresses of the LAN interfaces, in the system's order: those named en0 or en1 (the
// announcement's interfaces on a Mac), and otherwise those that are up, broadcast-capable and
// not loopback. Absent when the system's interface list cannot be read.
std::optional<std::vector<IPv4Interface>> lanIPv4Interfaces();

}  // namespace corvanto::foundation
