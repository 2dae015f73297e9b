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

// Settles the script's promise with an outcome of the server or socket object.
HandleResultBlock settling(const Promise& promise, host::Value resolution) {
  return [promise, resolution = std::move(resolution)](bool success, std::optional<std::string> code,
                                                       std::optional<std::string> message,
                                                       std::optional<foundation::Error> error) {
    if (success) {
      promise.resolve(resolution);
    } else {
      promise.reject(code.value_or(""), std::move(message), std::move(error));
    }
  };
}

}  // namespace

KestiHttpServer::KestiHttpServer()
    : methodNnvokedQueue_(dispatch::makeSerialQueue("com.kesti.corvanto.httpserver.methods")),
      udpSocket_(std::make_unique<KestiUDPSocket>()),
      tcpServer_(std::make_unique<KestiHttpServerInner>()) {}

KestiHttpServer::~KestiHttpServer() {
  udpSocket_->colseSocketUDP(udpSocket_->getSocketUDPNum(), nullptr);
  tcpServer_.reset();
}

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
      host::asyncMethod("getSocketUDPIsRunning", {},
                        [this](const Arguments&, Promise p) { p.resolve(udpSocket_->getSocketUDPIsRunning()); }),
      host::asyncMethod("getSocketUDPBroadcastAddresses", {},
                        [this](const Arguments&, Promise p) {
                          const auto addresses = udpSocket_->getSocketUDPBroadcastAddresses();
                          p.resolve(addresses ? host::Value(*addresses) : host::Value());
                        }),
      host::asyncMethod("getSocketUDPNum", {},
                        [this](const Arguments&, Promise p) { p.resolve(udpSocket_->getSocketUDPNum()); }),
      host::asyncMethod("startUDPBroadcastSocket", {port},
                        [this](const Arguments& a, Promise p) { startUDPBroadcastSocket(a[0], p); }),
      host::asyncMethod("closeSocketUDP", {{"socketUDPNum", ArgumentKind::Number, true}},
                        [this](const Arguments& a, Promise p) { closeSocketUDP(a[0], p); }),
      host::asyncMethod("sendBroadcast", {{"broadcastAddresses", ArgumentKind::Array, true}, {"content", ArgumentKind::String}},
                        [this](const Arguments& a, Promise p) { sendBroadcast(a[0], a[1], p); }),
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
  tcpServer_->startServerWithIPAddress(ipAddress, integerValue(port), settling(promise, true));
}

void KestiHttpServer::startUDPBroadcastSocket(const host::Value& port, const Promise& promise) {
  udpSocket_->startUDPBroadcastSocketWithPortNum(
      integerValue(port), [this, promise](bool success, std::optional<std::string> code,
                                          std::optional<std::string> message, std::optional<foundation::Error> error) {
        if (success) {
          promise.resolve(udpSocket_->getSocketUDPNum());
        } else {
          promise.reject(code.value_or(""), std::move(message), std::move(error));
        }
      });
}

void KestiHttpServer::closeSocketUDP(const host::Value& socketUDPNum, const Promise& promise) {
  udpSocket_->colseSocketUDP(integerValue(socketUDPNum), settling(promise, true));
}

void KestiHttpServer::sendBroadcast(const host::Value& broadcastAddresses, const host::Value& content,
                                    const Promise& promise) {
  // The first address's outcome settles the promise; the later ones change nothing. Without
  // content there is nothing to send, which fails as a send would.
  if (content.is_null()) {
    promise.reject(foundation::makeRejection(kMediaServiceErrorDomain, -30, "sendBroadcast content: (null) failed"));
    return;
  }
  const auto& text = content.get_ref<const std::string&>();
  // An entry that is no address text fails as a failed send would, and sends nothing.
  if (!broadcastAddresses.empty() && !broadcastAddresses.front().is_string()) {
    promise.reject(foundation::makeRejection(kMediaServiceErrorDomain, -30, "sendBroadcast content: " + text + " failed"));
  }
  std::vector<std::string> addresses;
  for (const auto& address : broadcastAddresses) {
    if (address.is_string()) addresses.push_back(address.get<std::string>());
  }
  udpSocket_->sendBroadcastWith(addresses, text, settling(promise, true));
  // No address: nothing to send and nothing failed.
  if (broadcastAddresses.empty()) promise.resolve(true);
}

CORVANTO_EXPORT_MODULE(KestiHttpServer);

}  // namespace corvanto::httpserver
