#pragma once

#include "MediaServer.h"

#include "modules/host/Module.h"
#include "platform/dispatch/SerialQueue.h"

#include <memory>
#include <vector>

namespace corvanto::upnp {

// "KestiMediaServer": the library for TVs and media players over UPnP AV / DLNA.
//   startMediaServer({name, httpPort}) announces the server; it answers {udn, name}.
//   loadMediaServerLibrary(record, folders, subtitleFormats) gives it the media server's record
//   and the library folders, whose tree TVs browse.
//   stopMediaServer() says byebye; mediaServerClients() answers how many devices browsed in
//   the last hour.
// Every method runs on the module's own serial queue; a stopped server keeps the last library
// for the next start.
class KestiMediaServer final : public host::Module {
 public:
  KestiMediaServer();
  ~KestiMediaServer() override;

  std::shared_ptr<dispatch::Queue> methodQueue() const override { return queue_; }
  std::vector<host::Method> methods() override;

 private:
  void start(const host::Value& options, const host::Promise& promise);
  void load(const host::Value& record, const host::Value& folders, const host::Value& formats);

  std::shared_ptr<dispatch::SerialQueue> queue_;
  std::unique_ptr<MediaServer> server_;
  std::shared_ptr<const MediaTree> tree_;
};

inline constexpr const char* kMediaServerErrorDomain = "com.kesti.corvanto.KestiMediaServer";

}  // namespace corvanto::upnp
