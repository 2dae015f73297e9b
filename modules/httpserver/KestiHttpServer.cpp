/*
 * Turns script calls into work on two long-lived objects, an HTTP server and a UDP broadcast
 * socket, and their outcomes into settled promises. methods() binds each script name to a lambda:
 * plain queries and the two load calls resolve on the spot, the others go through a private method
 * that unpacks the arguments. Starting, closing and sending pass a HandleResultBlock to the object
 * concerned, and a server start reports from another queue, after the method has returned. The
 * port probes touch neither object and ask lsof instead.
 */
#include "KestiHttpServer.h"

#include "modules/host/ModuleRegistry.h"
#include "platform/foundation/Task.h"


namespace corvanto::httpserver {

namespace {

using host::Arguments;
using host::ArgumentKind;
using host::Promise;
using foundation::intValue;

constexpr const char* kListOpenFilesProgram = "/usr/bin/lsof";

// Settles the script's promise with an outcome of the server or socket object; an operation
// that reports once per address settles it with the first, and the promise keeps it.
HandleResultBlock settling(const Promise& promise, host::Value resolution) {
  // The block owns copies of the promise and the resolution, as it can run long after the method
  // that made it has returned.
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
  // The socket is asked for its own current number, and the null completion means nobody is told
  // the outcome. Resetting the server next runs its destructor, which waits for the listening
  // tasks.
  udpSocket_->colseSocketUDP(udpSocket_->getSocketUDPNum(), nullptr);
  tcpServer_.reset();
}

// The lambdas hold a bare `this`, so they must not run once the module is gone. closeTCPServer
// resolves to true when a listening socket was open or a start was still in flight, and to false
// when there was nothing to stop.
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
                          // May come before or after the video list: the server remakes its page
                          // library on either call, but on this one only once a list is loaded.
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
                          // Absent addresses reach the script as null, which keeps them distinct
                          // from an empty list.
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
  // Port 8080 with "tcp" gives "tcp:8080", so the command is `lsof -i tcp:8080`.
  const std::string address = std::string(protocol) + ":" + std::to_string(intValue(port));
  const foundation::CommandResult result = foundation::runCommand(kListOpenFilesProgram, {"-i", address});
  if (!result.launched) {
    std::string message = "KestiHttpServer run command ";
    message.append(kListOpenFilesProgram).append(" failed");
    // The sentence travels as the rejection's code, with no message beside it; failures sent
    // through reportFailure carry a number there, such as "-40".
    promise.reject(message, std::nullopt, result.error);
    return;
  }
  // Only emptiness counts: lsof prints nothing when no process has the port open.
  promise.resolve(!result.output || result.output->empty());
}

void KestiHttpServer::startTCPServer(const std::string& ipAddress, const host::Value& port, const Promise& promise) {
  // A start first stops the server that is running. It resolves about half a second after
  // listening begins, unless the loop fails sooner; an empty address, a failed bind or a newer
  // start or stop rejects it.
  tcpServer_->startServerWithIPAddress(ipAddress, intValue(port), settling(promise, true));
}

void KestiHttpServer::startUDPBroadcastSocket(const host::Value& port, const Promise& promise) {
  // settling() would fix its resolution before the socket exists, so this block reads the number
  // only once success is reported.
  udpSocket_->startUDPBroadcastSocketWithPortNum(
      intValue(port), [this, promise](bool success, std::optional<std::string> code,
                                          std::optional<std::string> message, std::optional<foundation::Error> error) {
        if (success) {
          promise.resolve(udpSocket_->getSocketUDPNum());
        } else {
          promise.reject(code.value_or(""), std::move(message), std::move(error));
        }
      });
}

void KestiHttpServer::closeSocketUDP(const host::Value& socketUDPNum, const Promise& promise) {
  udpSocket_->colseSocketUDP(intValue(socketUDPNum), settling(promise, true));
}

void KestiHttpServer::sendBroadcast(const host::Value& broadcastAddresses, const host::Value& content,
                                    const Promise& promise) {
  const HandleResultBlock settle = settling(promise, true);
  // Without content there is nothing to send, which fails as a send would.
  if (content.is_null()) {
    // Checked ahead of the address list, so null content rejects with code "-30" even when there
    // are no addresses.
    reportFailure(settle, MediaServiceFailure::SendFailed, "sendBroadcast content: (null) failed");
    return;
  }
  // No address: nothing to send and nothing failed.
  if (broadcastAddresses.empty()) {
    reportSuccess(settle);
    return;
  }
  std::vector<std::optional<std::string>> addresses;
  for (const auto& address : broadcastAddresses) {
    // An entry that is not a string keeps its place as nullopt: ["a", 7, "b"] becomes three
    // entries with the middle one absent.
    addresses.push_back(address.is_string() ? std::optional(address.get<std::string>()) : std::nullopt);
  }
  // get_ref needs a real string, which is why null content has to be turned away above.
  udpSocket_->sendBroadcastWith(addresses, content.get_ref<const std::string&>(), settle);
}

CORVANTO_EXPORT_MODULE(KestiHttpServer);

}  // namespace corvanto::httpserver
