#pragma once

#include "platform/foundation/Error.h"

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::httpserver {

// The error domain of the discovery socket's failures.
inline constexpr const char* kKestiUDPSocketErrorDomain = "com.kesti.corvanto.httpserver";

// The outcome of one operation: success, or the code, message and error of the failure.
using KestiUDPSocketResultBlock =
    std::function<void(bool success, std::optional<std::string> code, std::optional<std::string> message,
                       std::optional<foundation::Error> error)>;

// The discovery broadcast socket: at most one unbound IPv4 datagram socket with SO_BROADCAST.
// Used from one serial queue only; every completion runs before the operation returns.
class KestiUDPSocket {
 public:
  KestiUDPSocket() = default;
  // Closes the current socket.
  ~KestiUDPSocket();
  KestiUDPSocket(const KestiUDPSocket&) = delete;
  KestiUDPSocket& operator=(const KestiUDPSocket&) = delete;

  bool getSocketUDPIsRunning() const { return socketUDPIsRunning(); }
  std::int32_t getSocketUDPNum() const { return currentSocketUDPNum(); }
  std::optional<std::vector<std::string>> getSocketUDPBroadcastAddresses() const;

  // Replaces the current socket with a new one whose datagrams go to the low 16 bits of `port`.
  void startUDPBroadcastSocketWithPortNum(std::int32_t port, const KestiUDPSocketResultBlock& handleResultBlock);
  // Closes the descriptor `socketNum`; an empty block reports nothing.
  void colseSocketUDP(std::int32_t socketNum, const KestiUDPSocketResultBlock& handleResultBlock);
  // Sends the content up to its first zero byte to each address, reporting once per address.
  void sendBroadcastWith(const std::vector<std::string>& addresses, const std::string& content,
                         const KestiUDPSocketResultBlock& handleResultBlock);

  bool socketUDPIsRunning() const { return socketUDPIsRunning_; }
  void setSocketUDPIsRunning(bool running) { socketUDPIsRunning_ = running; }
  std::int32_t currentSocketUDPNum() const { return currentSocketUDPNum_; }
  void setCurrentSocketUDPNum(std::int32_t socketNum) { currentSocketUDPNum_ = socketNum; }

 private:
  sockaddr_in socketUDPAddress{};
  bool socketUDPIsRunning_ = false;
  std::int32_t currentSocketUDPNum_ = -1;
};

}  // namespace corvanto::httpserver
