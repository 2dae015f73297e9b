#include "KestiHttpServer.h"

#include "modules/host/ModuleRegistry.h"
#include "platform/foundation/Task.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace corvanto::httpserver {

namespace {

using host::Arguments;
using host::ArgumentKind;
using host::Promise;

constexpr const char* kListOpenFilesProgram = "/usr/bin/lsof";

// The number's integer value, a fraction cut off; out-of-range values saturate.
std::int32_t integerValue(const host::Value& number) {
  const double value = std::trunc(number.get<double>());
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, static_cast<double>(std::numeric_limits<std::int32_t>::min()),
                                              static_cast<double>(std::numeric_limits<std::int32_t>::max())));
}

}  // namespace

KestiHttpServer::KestiHttpServer()
    : methodNnvokedQueue_(dispatch::makeSerialQueue("com.kesti.corvanto.httpserver.methods")),
      tcpServer_(std::make_shared<KestiHttpServerInner>()) {}

KestiHttpServer::~KestiHttpServer() { tcpServer_->stopServer(); }

std::vector<host::Method> KestiHttpServer::methods() {
  const host::Argument port{"port", ArgumentKind::Number, true};
  return {
      host::asyncMethod("checkTCPPortAvailable", {port},
                        [this](const Arguments& a, Promise p) { checkPortAvailable("tcp", a[0], p); }),
      host::asyncMethod("checkUDPPortAvailable", {port},
                        [this](const Arguments& a, Promise p) { checkPortAvailable("udp", a[0], p); }),
      host::asyncMethod("getTcpServerIsRunning", {},
                        [this](const Arguments&, Promise p) { p.resolve(tcpServer_->isRunning()); }),
      host::asyncMethod("loadTCPServerVideoListInfo", {{"videoListInfo", ArgumentKind::Object, true}},
                        [this](const Arguments& a, Promise p) {
                          tcpServer_->loadVideoListInfo(a[0]);
                          p.resolve(nullptr);
                        }),
      host::asyncMethod("loadTCPServerSubtitleFileFormats", {{"formats", ArgumentKind::Array, true}},
                        [this](const Arguments& a, Promise p) {
                          tcpServer_->loadSubtitleFileFormats(a[0]);
                          p.resolve(nullptr);
                        }),
      host::asyncMethod("startTCPServerWithIPAddress", {{"ipAddress", ArgumentKind::String, true}, port},
                        [this](const Arguments& a, Promise p) { startTCPServer(a[0].get<std::string>(), a[1], p); }),
      host::asyncMethod("closeTCPServer", {},
                        [this](const Arguments&, Promise p) { p.resolve(tcpServer_->stopServer()); }),
  };
}

void KestiHttpServer::checkPortAvailable(const char* protocol, const host::Value& port, const Promise& promise) const {
  const std::string address = std::string(protocol) + ":" + std::to_string(integerValue(port));
  const foundation::CommandResult result = foundation::runCommand(kListOpenFilesProgram, {"-i", address});
  if (!result.launched) {
    promise.reject(std::string("KestiHttpServer run command ") + kListOpenFilesProgram + " failed", std::nullopt,
                   result.error);
    return;
  }
  // Only emptiness counts: lsof prints nothing when no process has the port open.
  promise.resolve(!result.output || result.output->empty());
}

void KestiHttpServer::startTCPServer(const std::string& ipAddress, const host::Value& port, const Promise& promise) {
  tcpServer_->startServerWithIPAddress(
      ipAddress, integerValue(port),
      [promise](bool success, std::optional<std::string> code, std::optional<std::string> message,
                std::optional<foundation::Error> error) {
        if (success) {
          promise.resolve(true);
        } else {
          promise.reject(code.value_or(""), std::move(message), std::move(error));
        }
      });
}

CORVANTO_EXPORT_MODULE(KestiHttpServer);

}  // namespace corvanto::httpserver
