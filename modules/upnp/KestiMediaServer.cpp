/*
 * Puts the media server behind methods that start it, feed it, stop it and count its clients, each
 * answered through a promise. A start checks the port, secures a lasting identity and writes the
 * description to disk before it replaces the running server. The library tree is kept apart from
 * the server, so a load may come before or after a start. The server and the tree have no lock:
 * they rely on every method running on the module's serial queue.
 */
#include "KestiMediaServer.h"

#include "DeviceDescription.h"

#include "modules/host/ModuleRegistry.h"
#include "modules/host/Rejection.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/HostName.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

namespace corvanto::upnp {

namespace {

using host::ArgumentKind;
using host::Arguments;
using host::Promise;

// A start that rejects with one of these has not yet touched the server already running.
constexpr std::int64_t kCannotKeepIdentity = -1;
constexpr std::int64_t kCannotWriteDescription = -2;
constexpr std::int64_t kBadPort = -3;

std::string resourceFolder() {
  return foundation::stringByAppendingPathComponent(foundation::Bundle::mainBundle().resourcePath(), "upnp");
}

}  // namespace

KestiMediaServer::KestiMediaServer() : queue_(dispatch::makeSerialQueue("com.kesti.corvanto.upnp.methods")) {}

// Byebye before the process ends, whichever way the app closes.
KestiMediaServer::~KestiMediaServer() { server_.reset(); }

// The handlers read arguments by position, so a[0], a[1] and a[2] must follow the order of the
// declared list. They capture this, so the module must outlive its queued calls.
std::vector<host::Method> KestiMediaServer::methods() {
  return {
      host::asyncMethod("startMediaServer", {{"options", ArgumentKind::Object, true}},
                        [this](const Arguments& a, Promise p) { start(a[0], p); }),
      host::asyncMethod("loadMediaServerLibrary",
                        {{"record", ArgumentKind::Object, true},
                         {"folders", ArgumentKind::Array, true},
                         {"subtitleFormats", ArgumentKind::Array, true}},
                        [this](const Arguments& a, Promise p) {
                          load(a[0], a[1], a[2]);
                          p.resolve(nullptr);
                        }),
      host::asyncMethod("stopMediaServer", {},
                        [this](const Arguments&, Promise p) {
                          // Read before the reset, so the answer tells whether there was a server
                          // to stop.
                          const bool wasRunning = server_ != nullptr;
                          server_.reset();
                          p.resolve(wasRunning);
                        }),
      host::asyncMethod("mediaServerClients", {},
                        [this](const Arguments&, Promise p) {
                          p.resolve(server_ ? static_cast<std::int64_t>(server_->recentClients()) : 0);
                        }),
  };
}

void KestiMediaServer::start(const host::Value& options, const Promise& promise) {
  const auto port = options.find("httpPort");
  // The type is tested before the value is read, so "8080" as text or 8080.5 is refused. The range
  // is tested in 64 bits: 70000 is rejected here and not cut down to some other port.
  if (port == options.end() || !port->is_number_integer() || port->get<std::int64_t>() < 1 ||
      port->get<std::int64_t>() > 65535) {
    promise.reject(host::makeRejection(kMediaServerErrorDomain, kBadPort, "httpPort must be a port number"));
    return;
  }
  const auto givenName = options.find("name");
  // A missing name, one that is not text and an empty one all end in the host name default.
  std::string name = givenName != options.end() && givenName->is_string() ? givenName->get<std::string>() : "";
  if (name.empty()) name = "Corvanto on " + foundation::hostName();

  const std::string folder = foundation::createStorageDirectoryPath("UPnP");
  const auto udn = lastingUdn(foundation::stringByAppendingPathComponent(folder, "udn"));
  if (!udn) {
    promise.reject(host::makeRejection(kMediaServerErrorDomain, kCannotKeepIdentity,
                                       "cannot keep the server's identity in " + folder));
    return;
  }
  const std::string descriptionPath = foundation::stringByAppendingPathComponent(folder, "MediaServer.xml");
  // The file must be in place before the server is made, since each device is built from it by
  // path.
  if (!foundation::FileManager::writeContentsAtomically(descriptionPath, deviceDescription(name, *udn, CORVANTO_VERSION))) {
    promise.reject(host::makeRejection(kMediaServerErrorDomain, kCannotWriteDescription,
                                       "cannot write the device description " + descriptionPath));
    return;
  }
  // A new name is a new description: the old announcement ends first.
  server_.reset();
  server_ = std::make_unique<MediaServer>(MediaServerSettings{
      .friendlyName = name,
      .udn = *udn,
      .httpPort = static_cast<int>(port->get<std::int64_t>()),
      .descriptionPath = descriptionPath,
      .resourceFolder = resourceFolder(),
  });
  // This is the new server's first load, so it raises no change event. Without a tree the server
  // keeps its empty root.
  if (tree_) server_->load(tree_);
  promise.resolve(host::Value{{"udn", *udn}, {"name", name}});
}

// Entries that are not strings are skipped and do not fail the load. The new tree replaces the
// kept one even when no server runs, ready for the next start.
void KestiMediaServer::load(const host::Value& record, const host::Value& folders, const host::Value& formats) {
  std::vector<std::string> paths;
  for (const host::Value& folder : folders) {
    if (folder.is_string()) paths.push_back(foundation::filePathOf(folder.get<std::string>()));
  }
  tree_ = MediaTree::make(record, paths, &formats);
  if (server_) server_->load(tree_);
}

CORVANTO_EXPORT_MODULE(KestiMediaServer);

}  // namespace corvanto::upnp
