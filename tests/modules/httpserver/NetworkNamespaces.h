#pragma once

#include <netinet/in.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::testing {

// Runs `ip` with the arguments; true when it exits with status 0.
bool runIp(const std::vector<std::string>& arguments);

// Two network namespaces of this process joined by a veth pair: "en0" in the first, "peer0"
// in the second, both up, no addresses yet. Both namespaces are deleted on destruction.
class VethNamespaces {
 public:
  // Absent, with the reason, where namespaces cannot be made (not root, no `ip`, no netns).
  static std::unique_ptr<VethNamespaces> create(std::string& whyNot);
  ~VethNamespaces();

  const std::string& local() const { return local_; }
  const std::string& peer() const { return peer_; }

 private:
  VethNamespaces(std::string local, std::string peer) : local_(std::move(local)), peer_(std::move(peer)) {}
  std::string local_;
  std::string peer_;
};

// Moves the calling thread into the named namespace; threads it starts meanwhile inherit it.
// Moves the thread back on destruction.
class ScopedNetworkNamespace {
 public:
  explicit ScopedNetworkNamespace(const std::string& name);
  ~ScopedNetworkNamespace();
  ScopedNetworkNamespace(const ScopedNetworkNamespace&) = delete;
  ScopedNetworkNamespace& operator=(const ScopedNetworkNamespace&) = delete;

 private:
  int original_ = -1;
};

// A datagram socket bound to 0.0.0.0:port inside the named namespace, reporting each
// datagram's destination address.
class DatagramReceiver {
 public:
  struct Datagram {
    std::string payload;
    std::string destination;
  };

  DatagramReceiver(const std::string& namespaceName, std::uint16_t port);
  ~DatagramReceiver();
  DatagramReceiver(const DatagramReceiver&) = delete;
  DatagramReceiver& operator=(const DatagramReceiver&) = delete;

  // The next datagram, or absent when none arrives within the timeout.
  std::optional<Datagram> receive(std::chrono::milliseconds timeout = std::chrono::seconds(3));

 private:
  int socket_ = -1;
};

// The "socket:[inode]" identities of this process's open socket descriptors.
std::vector<std::string> openSocketIdentities();
std::string socketIdentity(int descriptor);

}  // namespace corvanto::testing
