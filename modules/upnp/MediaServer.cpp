/*
 * Offers the library tree over UPnP, with one device and its set of services for each network
 * interface. The context manager's signals add and drop devices; actions from TVs go through one
 * table to handlers that read the current tree and answer with links for the interface asked. A
 * new tree is compared with the earlier one, and changed containers get a new update id and are
 * gathered for a rate-limited event. All of this runs on the server's own thread, so only the
 * client list, which other threads read, has a lock. Shutdown keeps that thread's loop turning for
 * a while so the byebyes get out.
 */
#include "MediaServer.h"

#include "ContentDirectory.h"

#include "platform/foundation/Log.h"

#include <libgupnp/gupnp.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <variant>

namespace corvanto::upnp {

namespace {

using namespace std::chrono_literals;

// The least time between two change events; changes that come sooner are gathered into the next
// one.
constexpr auto kNotifyInterval = 2s;
constexpr auto kClientMemory = 1h;
// Between the messages of one announcement; GSSDP's 120 ms makes a TV wait longer to find us.
constexpr unsigned kMessageDelayMs = 20;
// Long enough for every byebye of a device at that pace.
constexpr std::chrono::microseconds kByebyeTime = 400ms;

// These strings do three jobs: they look services up in the description, select entries of the
// action table and pick the service to event. They must match the description's service types
// exactly.
constexpr const char* kContentDirectory = "urn:schemas-upnp-org:service:ContentDirectory:1";
constexpr const char* kConnectionManager = "urn:schemas-upnp-org:service:ConnectionManager:1";
constexpr const char* kRegistrar = "urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1";

// What the server sends, for GetProtocolInfo and the ConnectionManager's variables.
constexpr const char* kSourceProtocolInfo =
    "http-get:*:video/mp4:*,http-get:*:video/x-matroska:*,http-get:*:video/webm:*,http-get:*:video/x-msvideo:*,"
    "http-get:*:video/quicktime:*,http-get:*:video/mp2t:*,http-get:*:video/mpeg:*,http-get:*:video/x-ms-wmv:*,"
    "http-get:*:image/jpeg:DLNA.ORG_PN=JPEG_TN,http-get:*:text/srt:*";

// Samsung's feature list: where its sets find videos.
constexpr const char* kFeatureList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Features xmlns=\"urn:schemas-upnp-org:av:avs\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:schemas-upnp-org:av:avs "
    "http://www.upnp.org/schemas/av/avs.xsd\"><Feature name=\"samsung.com_BASICVIEW\" version=\"1\">"
    "<container id=\"0\" type=\"object.item.videoItem\"/></Feature></Features>";

// Tells a missing argument from an empty one: no value at all gives nullopt, while a value that
// holds a null string gives an empty text. The text is copied before the value is freed.
Argument argumentOf(GUPnPServiceAction* action, const char* name) {
  GValue* value = gupnp_service_action_get_gvalue(action, name, G_TYPE_STRING);
  if (!value) return std::nullopt;
  const char* text = g_value_get_string(value);
  Argument argument = text ? Argument(text) : Argument(std::string());
  // GUPnP makes the value with GLib's slice allocator.
  g_value_unset(value);
  g_slice_free(GValue, value);
  return argument;
}

// Finishes the action either way, with the error's code and text or with the four results. The
// update id plays no part in an error.
void returnDirectoryAnswer(GUPnPServiceAction* action, const std::variant<DirectoryAnswer, UpnpError>& outcome,
                           std::uint32_t updateId) {
  if (const auto* error = std::get_if<UpnpError>(&outcome)) {
    gupnp_service_action_return_error(action, static_cast<guint>(error->code), error->description.c_str());
    return;
  }
  const auto& answer = std::get<DirectoryAnswer>(outcome);
  // The arguments go in threes of name, type and value, and null ends the list. C varargs are not
  // checked, so each value must have the width of the type named before it.
  gupnp_service_action_set(action, "Result", G_TYPE_STRING, answer.result.c_str(), "NumberReturned", G_TYPE_UINT,
                           answer.numberReturned, "TotalMatches", G_TYPE_UINT, answer.totalMatches, "UpdateID",
                           G_TYPE_UINT, updateId, nullptr);
  gupnp_service_action_return_success(action);
}

}  // namespace

// One device per interface, with its services and the address links name.
struct MediaServer::ServiceHandle {
  // Not owned. stop() clears the devices, and the handles with them, before the server goes.
  MediaServer* server;
  std::string type;
  std::string baseUrl;
  // Holds a reference that the device's destructor gives back.
  GUPnPService* service = nullptr;
};

struct MediaServer::Device {
  // Kept without a reference, to find the device again when its interface goes.
  GUPnPContext* context = nullptr;
  GUPnPRootDevice* root = nullptr;
  std::vector<std::unique_ptr<ServiceHandle>> services;

  // The handlers are disconnected first because their data is the handle, which is freed with the
  // vector after this body. A service kept alive by someone else would otherwise call into freed
  // memory.
  ~Device() {
    for (const auto& handle : services) {
      g_signal_handlers_disconnect_by_data(handle->service, handle.get());
      g_object_unref(handle->service);
    }
    if (root) g_object_unref(root);
  }
};

// Begins with an empty tree, so a TV that browses before the first load gets an answer and not a
// null tree. The update id starts from the clock in seconds, so a server started later normally
// begins above the ids an earlier one gave out, and TVs do not take old listings for current ones.
MediaServer::MediaServer(MediaServerSettings settings)
    : settings_(std::move(settings)),
      thread_("upnp"),
      tree_(MediaTree::make(foundation::Value::object(), {}, nullptr)),
      systemUpdateId_(static_cast<std::uint32_t>(g_get_real_time() / G_USEC_PER_SEC)) {
  thread_.run([this] {
    // Made on the thread so that its sources belong to that thread's main context. Port 0 lets the
    // system choose the port for GUPnP's own HTTP server; settings_.httpPort is another one and
    // only goes into links.
    manager_ = gupnp_context_manager_create_full(GSSDP_UDA_VERSION_1_0, G_SOCKET_FAMILY_IPV4, 0);
    g_signal_connect(manager_, "context-available", G_CALLBACK(&MediaServer::onContextAvailable), this);
    g_signal_connect(manager_, "context-unavailable", G_CALLBACK(&MediaServer::onContextUnavailable), this);
  });
}

// The teardown runs on the thread because the timer, the devices and the manager are used there
// without a lock.
MediaServer::~MediaServer() {
  thread_.run([this] { stop(); });
}

// GSSDP sends the byebyes queued, one message at a time, from this thread's loop: the devices
// and their contexts stay until the messages are out.
void MediaServer::stop() {
  // The timer holds a bare pointer to this server, so it must not fire later. Destroying it takes
  // it off the loop, and the unref gives back our own reference.
  if (notifyTimer_) {
    g_source_destroy(notifyTimer_);
    g_source_unref(notifyTimer_);
    notifyTimer_ = nullptr;
  }
  // No new device while the old ones say goodbye.
  g_signal_handlers_disconnect_by_data(manager_, this);
  for (const auto& device : devices_) gupnp_root_device_set_available(device->root, FALSE);
  GMainContext* context = g_main_context_get_thread_default();
  // The clock counts microseconds, as kByebyeTime does. At 20 ms between messages, 400 ms leaves
  // room for about 20 of them.
  const gint64 until = g_get_monotonic_time() + kByebyeTime.count();
  // Nothing in the loop looks for the last message, so with any device it runs the full time;
  // without devices it is skipped. The iteration does not block, and the 5 ms sleep keeps an idle
  // wait from spinning.
  while (!devices_.empty() && g_get_monotonic_time() < until) {
    if (!g_main_context_iteration(context, FALSE)) g_usleep(5000);
  }
  devices_.clear();
  g_object_unref(manager_);
  manager_ = nullptr;
}

void MediaServer::onContextAvailable(GUPnPContextManager*, GUPnPContext* context, void* self) {
  static_cast<MediaServer*>(self)->addDevice(context);
}

// Erasing the device runs its destructor, which disconnects the handlers and releases the services
// and the root. Interfaces that were never given a device, such as loopback, match nothing.
void MediaServer::onContextUnavailable(GUPnPContextManager*, GUPnPContext* context, void* self) {
  auto& devices = static_cast<MediaServer*>(self)->devices_;
  std::erase_if(devices, [context](const auto& device) { return device->context == context; });
}

// Builds the device for one interface. A failure is logged and leaves the other interfaces as they
// are, so the library can still be offered there.
void MediaServer::addDevice(GUPnPContext* context) {
  GInetAddress* address = gssdp_client_get_address(GSSDP_CLIENT(context));
  if (!address || g_inet_address_get_is_loopback(address)) return;
  GError* error = nullptr;
  GUPnPRootDevice* root = gupnp_root_device_new(context, settings_.descriptionPath.c_str(),
                                                settings_.resourceFolder.c_str(), &error);
  if (!root) {
    foundation::systemLog(std::string("cannot offer the library to TVs on ") +
                          gssdp_client_get_interface(GSSDP_CLIENT(context)) + ": " + (error ? error->message : ""));
    g_clear_error(&error);
    return;
  }
  auto device = std::make_unique<Device>();
  device->context = context;
  device->root = root;
  // Uses the address of this interface, so a TV gets links on the network it asked from. The port
  // is that of our HTTP server, not GUPnP's.
  const std::string baseUrl =
      std::string("http://") + gssdp_client_get_host_ip(GSSDP_CLIENT(context)) + ":" + std::to_string(settings_.httpPort);
  gssdp_resource_group_set_message_delay(gupnp_root_device_get_ssdp_resource_group(root), kMessageDelayMs);
  gupnp_root_device_set_available(root, TRUE);
  for (const char* type : {kContentDirectory, kConnectionManager, kRegistrar}) {
    GUPnPServiceInfo* info = gupnp_device_info_get_service(GUPNP_DEVICE_INFO(root), type);
    // A service that the description does not list is left out, and the device goes on with the
    // others.
    if (!info) continue;
    // The handle lives on the heap because the signals below keep its address: moving the
    // unique_ptr into the vector does not move the handle itself.
    auto handle = std::make_unique<ServiceHandle>(ServiceHandle{this, type, baseUrl, GUPNP_SERVICE(info)});
    // GUPnP dispatches by the signal's detail: a handler without one is never asked.
    for (const Action& entry : actions()) {
      if (entry.service != handle->type) continue;
      const std::string signal = "action-invoked::" + std::string(entry.name);
      g_signal_connect(info, signal.c_str(), G_CALLBACK(&MediaServer::onActionInvoked), handle.get());
    }
    g_signal_connect(info, "query-variable", G_CALLBACK(&MediaServer::onQueryVariable), handle.get());
    device->services.push_back(std::move(handle));
  }
  devices_.push_back(std::move(device));
}

// Finds the entry by service and name together, since a name alone does not say which service was
// asked. The signals are connected from the same table, so the error is left for a call that
// matches no entry.
void MediaServer::onActionInvoked(GUPnPService*, GUPnPServiceAction* action, void* data) {
  const auto* handle = static_cast<const ServiceHandle*>(data);
  const std::string_view name = gupnp_service_action_get_name(action);
  for (const Action& entry : actions()) {
    if (entry.service == handle->type && entry.name == name) {
      entry.run(*handle->server, *handle, action);
      return;
    }
  }
  gupnp_service_action_return_error(action, GUPNP_CONTROL_ERROR_INVALID_ACTION, "Invalid Action");
}

// Reads tree_ without a lock: load() swaps it on this same thread, so one answer never mixes two
// trees. The arguments are passed on as optionals, which leaves it to browse() to judge the
// missing ones.
void MediaServer::browseAction(const ServiceHandle& handle, GUPnPServiceAction* action) {
  noteClient(action);
  const BrowseRequest request{argumentOf(action, "ObjectID"),      argumentOf(action, "BrowseFlag"),
                              argumentOf(action, "Filter"),        argumentOf(action, "StartingIndex"),
                              argumentOf(action, "RequestedCount"), argumentOf(action, "SortCriteria")};
  returnDirectoryAnswer(action, browse(*tree_, request, handle.baseUrl), updateIdOf(request.objectId));
}

void MediaServer::searchAction(const ServiceHandle& handle, GUPnPServiceAction* action) {
  noteClient(action);
  const SearchRequest request{argumentOf(action, "ContainerID"),   argumentOf(action, "SearchCriteria"),
                              argumentOf(action, "Filter"),        argumentOf(action, "StartingIndex"),
                              argumentOf(action, "RequestedCount"), argumentOf(action, "SortCriteria")};
  // For a search the update id is that of the container searched, as for a browse it is that of
  // the object asked.
  returnDirectoryAnswer(action, search(*tree_, request, handle.baseUrl), updateIdOf(request.containerId));
}

// A container gets the id of its own last change. One with no recorded change, an unknown id or a
// missing argument gets the system id. Say the server began at 1000, A changed in one load and B
// in the next: A answers 1001, B 1002 and an untouched C 1002.
std::uint32_t MediaServer::updateIdOf(const Argument& containerId) const {
  const auto found = containerId ? containerUpdateIds_.find(*containerId) : containerUpdateIds_.end();
  return found == containerUpdateIds_.end() ? systemUpdateId_ : found->second;
}

// The actions each service answers; GUPnP answers any other with 401.
const std::vector<MediaServer::Action>& MediaServer::actions() {
  using Handle = const ServiceHandle&;
  using Call = GUPnPServiceAction*;
  // Both addDevice() and onActionInvoked() go by this table, so an action without an entry is
  // neither connected nor run. The lambdas capture nothing, as they must to become plain function
  // pointers. Each path through one has to end in a single success or error, or the TV is left
  // without an answer.
  static const std::vector<Action> table{
      {kContentDirectory, "Browse", [](MediaServer& server, Handle handle, Call action) { server.browseAction(handle, action); }},
      {kContentDirectory, "Search", [](MediaServer& server, Handle handle, Call action) { server.searchAction(handle, action); }},
      {kContentDirectory, "GetSearchCapabilities",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "SearchCaps", G_TYPE_STRING, kSearchCapabilities, nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kContentDirectory, "GetSortCapabilities",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "SortCaps", G_TYPE_STRING, kSortCapabilities, nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kContentDirectory, "GetSystemUpdateID",
       [](MediaServer& server, Handle, Call action) {
         gupnp_service_action_set(action, "Id", G_TYPE_UINT, server.systemUpdateId_, nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kContentDirectory, "X_GetFeatureList",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "FeatureList", G_TYPE_STRING, kFeatureList, nullptr);
         gupnp_service_action_return_success(action);
       }},
      // Samsung's resume points are not kept; the set plays on without them.
      {kContentDirectory, "X_SetBookmark", [](MediaServer&, Handle, Call action) { gupnp_service_action_return_success(action); }},
      {kConnectionManager, "GetProtocolInfo",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "Source", G_TYPE_STRING, kSourceProtocolInfo, "Sink", G_TYPE_STRING, "",
                                  nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kConnectionManager, "GetCurrentConnectionIDs",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "ConnectionIDs", G_TYPE_STRING, "0", nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kConnectionManager, "GetCurrentConnectionInfo",
       [](MediaServer&, Handle, Call action) {
         // A missing ConnectionID also differs from "0" and gets the error. "0" is the one
         // connection GetCurrentConnectionIDs lists.
         if (argumentOf(action, "ConnectionID") != "0") {
           gupnp_service_action_return_error(action, 706, "Invalid connection reference");
           return;
         }
         gupnp_service_action_set(action, "RcsID", G_TYPE_INT, -1, "AVTransportID", G_TYPE_INT, -1, "ProtocolInfo",
                                  G_TYPE_STRING, "", "PeerConnectionManager", G_TYPE_STRING, "", "PeerConnectionID",
                                  G_TYPE_INT, -1, "Direction", G_TYPE_STRING, "Output", "Status", G_TYPE_STRING, "OK",
                                  nullptr);
         gupnp_service_action_return_success(action);
       }},
      // Consoles ask before they browse; every device is welcome.
      {kRegistrar, "IsAuthorized",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "Result", G_TYPE_INT, 1, nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kRegistrar, "IsValidated",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "Result", G_TYPE_INT, 1, nullptr);
         gupnp_service_action_return_success(action);
       }},
      {kRegistrar, "RegisterDevice",
       [](MediaServer&, Handle, Call action) {
         gupnp_service_action_set(action, "RegistrationRespMsg", G_TYPE_STRING, "", nullptr);
         gupnp_service_action_return_success(action);
       }},
  };
  return table;
}

// Gives GUPnP the present value of a state variable, as it needs for the first event to a new
// subscriber. The value arrives without a type, so every branch has to initialise it before
// setting it.
void MediaServer::onQueryVariable(GUPnPService*, char* variable, GValue* value, void* data) {
  const auto* handle = static_cast<const ServiceHandle*>(data);
  const std::string_view name = variable;
  if (name == "SystemUpdateID") {
    g_value_init(value, G_TYPE_UINT);
    g_value_set_uint(value, handle->server->systemUpdateId_);
  } else if (name == "SourceProtocolInfo") {
    g_value_init(value, G_TYPE_STRING);
    g_value_set_string(value, kSourceProtocolInfo);
  } else if (name == "CurrentConnectionIDs") {
    g_value_init(value, G_TYPE_STRING);
    g_value_set_string(value, "0");
  } else if (name == "AuthorizationGrantedUpdateID" || name == "AuthorizationDeniedUpdateID" ||
             name == "ValidationSucceededUpdateID" || name == "ValidationRevokedUpdateID") {
    g_value_init(value, G_TYPE_UINT);
    g_value_set_uint(value, 0);
  } else {
    // ContainerUpdateIDs lands here too, so a new subscriber starts with an empty list of changes.
    g_value_init(value, G_TYPE_STRING);
    g_value_set_string(value, "");
  }
}

// Clients are told apart by remote address, so several devices behind one address count once. A
// call without a message or an address is not counted.
void MediaServer::noteClient(GUPnPServiceAction* action) {
  SoupServerMessage* message = gupnp_service_action_get_message(action);
  const char* host = message ? soup_server_message_get_remote_host(message) : nullptr;
  if (!host) return;
  std::lock_guard lock(clientsMutex_);
  // A client seen before only has its time renewed. The steady clock keeps the hour right when the
  // wall clock is set.
  clients_[host] = std::chrono::steady_clock::now();
}

// Drops stale clients as it counts, which is why the map is mutable in a const method. A client
// last seen at minute 10 is gone when asked at minute 75, as the limit is then minute 15.
std::size_t MediaServer::recentClients() const {
  std::lock_guard lock(clientsMutex_);
  const auto since = std::chrono::steady_clock::now() - kClientMemory;
  std::erase_if(clients_, [since](const auto& client) { return client.second < since; });
  return clients_.size();
}

// Works out which containers changed and plans their event. The tree must not be null. The work is
// posted, so the caller returns before the new tree is in use, and requests already being answered
// finish with the earlier one.
void MediaServer::load(std::shared_ptr<const MediaTree> tree) {
  thread_.post([this, tree = std::move(tree)] {
    // The exchange keeps the earlier tree alive for the comparison below, even if nobody else
    // holds it.
    const auto earlier = std::exchange(tree_, tree);
    const bool first = !loaded_;
    loaded_ = true;
    // Holds the digest of each earlier container. Those met again are taken out below, so what is
    // left at the end has gone. With A and B before, and an unchanged A and a new C now, C is
    // listed as changed, B is left over and the root is added.
    std::map<std::string, std::uint64_t> before;
    for (const MediaObject& object : earlier->objects()) {
      if (object.container) before[object.id] = object.digest;
    }
    std::vector<std::string> changed;
    for (const MediaObject& object : tree->objects()) {
      if (!object.container) continue;
      const auto found = before.find(object.id);
      // A new container and one with another digest count alike. Items are not listed themselves,
      // as events name containers.
      if (found == before.end() || found->second != object.digest) changed.push_back(object.id);
      if (found != before.end()) before.erase(found);
    }
    // A container that went is a change of the one that held it; the root holds them all.
    if (!before.empty()) changed.emplace_back(kRootId);
    // What TVs find at the start is no change to them.
    if (changed.empty() || first) return;
    // One step for the whole load, so all containers it changed share the same id. The root may be
    // listed twice; the maps below then just store the same id again.
    ++systemUpdateId_;
    for (const std::string& id : changed) {
      containerUpdateIds_[id] = systemUpdateId_;
      // A container changed by several loads before the event goes out keeps only its latest id.
      unsentChanges_[id] = systemUpdateId_;
    }
    scheduleNotify();
  });
}

// Arms one timer for all waiting changes. If one is pending, it will send whatever has been
// gathered by the time it fires.
void MediaServer::scheduleNotify() {
  if (notifyTimer_) return;
  // With the last event at 10.0 s, a change at 10.5 s waits 1.5 s, while one at 13 s would give a
  // negative wait and so goes at zero, on the next turn of the loop.
  const auto wait = std::max(std::chrono::steady_clock::duration::zero(),
                             lastNotify_ + kNotifyInterval - std::chrono::steady_clock::now());
  // Rounded up to whole milliseconds, so an event never comes before the interval is over. The
  // reference made here stays with notifyTimer_, and attaching adds one for the context.
  notifyTimer_ = g_timeout_source_new(static_cast<guint>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
  g_source_set_callback(notifyTimer_, &MediaServer::notifyNow, this, nullptr);
  g_source_attach(notifyTimer_, g_main_context_get_thread_default());
}

// Sends the gathered changes to every device. It runs from the thread's loop, so it can use the
// maps and devices without a lock.
int MediaServer::notifyNow(void* self) {
  auto* server = static_cast<MediaServer*>(self);
  // Only our own reference goes here; the context still holds its one while this runs. The null
  // pointer lets the next change arm a new timer.
  g_source_unref(server->notifyTimer_);
  server->notifyTimer_ = nullptr;
  server->lastNotify_ = std::chrono::steady_clock::now();
  std::string containers;
  for (const auto& [id, updateId] : server->unsentChanges_) {
    if (!containers.empty()) containers += ',';
    // Builds pairs of container and update id in one flat list: A at 1001 and B at 1002 become
    // "A,1001,B,1002".
    containers += id + ',' + std::to_string(updateId);
  }
  server->unsentChanges_.clear();
  for (const auto& device : server->devices_) {
    for (const auto& handle : device->services) {
      // The handles of a device cover other services too, which do not have these two variables.
      if (handle->type != kContentDirectory) continue;
      gupnp_service_notify(handle->service, "SystemUpdateID", G_TYPE_UINT, server->systemUpdateId_,
                           "ContainerUpdateIDs", G_TYPE_STRING, containers.c_str(), nullptr);
    }
  }
  // Makes the timer fire once, so the context drops it; the next change arms another.
  return G_SOURCE_REMOVE;
}

}  // namespace corvanto::upnp
