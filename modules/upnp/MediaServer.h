#pragma once

#include "MediaTree.h"

#include "platform/dispatch/ContextThread.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _GUPnPContextManager GUPnPContextManager;
typedef struct _GUPnPContext GUPnPContext;
typedef struct _GUPnPRootDevice GUPnPRootDevice;
typedef struct _GUPnPService GUPnPService;
typedef struct _GUPnPServiceAction GUPnPServiceAction;
typedef struct _GValue GValue;
typedef struct _GSource GSource;

namespace corvanto::upnp {

struct MediaServerSettings {
  std::string friendlyName;
  std::string udn;
  // The port of our HTTP server, which serves the files TVs play.
  int httpPort = 0;
  // The description to announce, and the folder of the service descriptions and icons.
  std::string descriptionPath;
  std::string resourceFolder;
};

// The UPnP AV media server: a MediaServer:1 device on every up IPv4 interface but loopback,
// followed as interfaces come and go, with ContentDirectory, ConnectionManager and Microsoft's
// registrar. Until a library is loaded, the root is empty. GUPnP serves the description, control and events from a thread and main context of
// its own; the media bytes stay on our HTTP server.
class MediaServer {
 public:
  explicit MediaServer(MediaServerSettings settings);
  // Says byebye on every interface, then stops.
  ~MediaServer();
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;

  // From any thread. A tree whose containers changed is evented, at most once every 2 s.
  void load(std::shared_ptr<const MediaTree> tree);
  // How many devices browsed or searched in the last hour, from any thread.
  std::size_t recentClients() const;

  struct Device;
  struct ServiceHandle;

 private:
  static void onContextAvailable(GUPnPContextManager* manager, GUPnPContext* context, void* self);
  static void onContextUnavailable(GUPnPContextManager* manager, GUPnPContext* context, void* self);
  static void onActionInvoked(GUPnPService* service, GUPnPServiceAction* action, void* handle);
  static void onQueryVariable(GUPnPService* service, char* variable, GValue* value, void* handle);
  static int notifyNow(void* self);

  // One action a service answers: its service type, its name and what runs it.
  struct Action {
    std::string_view service;
    std::string_view name;
    void (*run)(MediaServer& server, const ServiceHandle& handle, GUPnPServiceAction* action);
  };
  static const std::vector<Action>& actions();

  void addDevice(GUPnPContext* context);
  void browseAction(const ServiceHandle& handle, GUPnPServiceAction* action);
  void searchAction(const ServiceHandle& handle, GUPnPServiceAction* action);
  std::uint32_t updateIdOf(const std::optional<std::string>& containerId) const;
  void noteClient(GUPnPServiceAction* action);
  void scheduleNotify();
  void stop();

  const MediaServerSettings settings_;
  dispatch::ContextThread thread_;

  // Used on the thread only.
  GUPnPContextManager* manager_ = nullptr;
  std::vector<std::unique_ptr<Device>> devices_;
  std::shared_ptr<const MediaTree> tree_;
  bool loaded_ = false;
  std::uint32_t systemUpdateId_;
  std::map<std::string, std::uint32_t> containerUpdateIds_;
  // Containers changed since the last event, by id.
  std::map<std::string, std::uint32_t> unsentChanges_;
  std::chrono::steady_clock::time_point lastNotify_;
  GSource* notifyTimer_ = nullptr;

  mutable std::mutex clientsMutex_;
  mutable std::map<std::string, std::chrono::steady_clock::time_point> clients_;
};

}  // namespace corvanto::upnp
