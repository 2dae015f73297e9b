#pragma once

#include "KestiHttpServerInner.h"
#include "KestiUDPSocket.h"

#include "modules/host/Module.h"
#include "platform/dispatch/SerialQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace corvanto::httpserver {

// The script's door to the LAN media service: port probes, control of the HTTP server object
// and the discovery broadcast socket, both owned for its whole life. Every method runs on its
// own serial queue.
class KestiHttpServer final : public host::Module {
 public:
  KestiHttpServer();
  // Closes the broadcast socket, then stops the HTTP server and waits for its loop to end.
  ~KestiHttpServer() override;

  std::shared_ptr<dispatch::Queue> methodQueue() const override { return methodNnvokedQueue_; }
  std::vector<host::Method> methods() override;

 private:
  void checkPortAvailable(const char* protocol, const host::Value& port, const host::Promise& promise) const;
  void startTCPServer(const std::string& ipAddress, const host::Value& port, const host::Promise& promise);
  void startUDPBroadcastSocket(const host::Value& port, const host::Promise& promise);
  void closeSocketUDP(const host::Value& socketUDPNum, const host::Promise& promise);
  void sendBroadcast(const host::Value& broadcastAddresses, const host::Value& content, const host::Promise& promise);

  // methodNnvokedQueue keeps the spelling the module family has always used.
  std::shared_ptr<dispatch::SerialQueue> methodNnvokedQueue_;
  std::unique_ptr<KestiUDPSocket> udpSocket_;
  std::unique_ptr<KestiHttpServerInner> tcpServer_;
};

}  // namespace corvanto::httpserver
