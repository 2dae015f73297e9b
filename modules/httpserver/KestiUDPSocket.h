#pragma once

#include "KestiHttpServerErrors.h"

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::httpserver {

// The discovery broadcast socket: at most one unbound IPv4 datagram socket with SO_BROADCAST.
// colseSocketUDP keeps the spelling the module has always used.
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
  void startUDPBroadcastSocketWithPortNum(std::int32_t port, const HandleResultBlock& handleResultBlock);
  // Closes the socket `socketNum` when it is the one this object opened; any other number is no
  // socket of its own. An empty block reports nothing.
  void colseSocketUDP(std::int32_t socketNum, const HandleResultBlock& handleResultBlock);
  // Sends the content up to its first zero byte to each address, reporting once per address,
  // in order; an absent address (no text) fails as a send would, and sends nothing.
  void sendBroadcastWith(const std::vector<std::optional<std::string>>& addresses, const std::string& content,
                         const HandleResultBlock& handleResultBlock);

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
