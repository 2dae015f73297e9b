#pragma once

#include "KestiHttpServerInner.h"

#include "modules/host/Module.h"
#include "platform/dispatch/SerialQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace corvanto::httpserver {

// The script's door to the LAN media service: port probes, and control of the HTTP server
// object it owns for its whole life. Every method runs on its own serial queue.
class KestiHttpServer final : public host::Module {
 public:
  KestiHttpServer();
  // Stops the HTTP server.
  ~KestiHttpServer() override;

  std::shared_ptr<dispatch::Queue> methodQueue() const override { return methodNnvokedQueue_; }
  std::vector<host::Method> methods() override;

 private:
  void checkPortAvailable(const char* protocol, const host::Value& port, const host::Promise& promise) const;
  void startTCPServer(const std::string& ipAddress, const host::Value& port, const host::Promise& promise);

  std::shared_ptr<dispatch::SerialQueue> methodNnvokedQueue_;
  std::shared_ptr<KestiHttpServerInner> tcpServer_;
};

}  // namespace corvanto::httpserver
