#pragma once

#include "HttpLibraryServer.h"
#include "KestiHttpServerErrors.h"
#include "MediaItems.h"
#include "PageFiles.h"
#include "PageLibrary.h"
#include "SharedRecord.h"
#include "TvThumbnail.h"

#include "platform/dispatch/ConcurrentQueue.h"
#include "platform/foundation/Value.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

namespace corvanto::httpserver {

// The media service's HTTP server: the library server with the path check, the error page, the
// five media routes, the routes for TVs and the web page's routes, its accept loop on a queue of its own, and the
// two records the script loads. Its operations are called on the module's method queue; the
// handlers run on the library's worker threads.
class KestiHttpServerInner {
 public:
  // The web page is read from `pageFolder` once, now.
  explicit KestiHttpServerInner(const std::string& pageFolder = PageFiles::bundledFolder());
  // Stops the server and returns once its listening tasks, and with them every worker, are over.
  ~KestiHttpServerInner();
  KestiHttpServerInner(const KestiHttpServerInner&) = delete;
  KestiHttpServerInner& operator=(const KestiHttpServerInner&) = delete;

  bool isRunning() const;
  void loadVideoListInfo(foundation::Value videoListInfo);
  void loadSubtitleFileFormats(foundation::Value formats);
  // Reports exactly once: the empty-address failure at once, else a bind failure or, half a
  // second after binding, success.
  void startServerWithIPAddress(const std::string& ipAddress, std::int32_t port, HandleResultBlock handleResultBlock);
  // True when a running or starting server has been told to stop.
  bool stopServer();

  // The record as it is now; a handler takes it once per request, so a load in between never
  // changes what one answer is built from.
  std::shared_ptr<const MediaRecord> videoListInfo() const;
  std::shared_ptr<const foundation::Value> supportSubtitlefileFormats() const {
    return supportSubtitlefileFormats_.load();
  }

 private:
  struct StartAttempt;
  // A loaded record and its "/list" text, made once per load and shared by every answer.
  struct VideoList {
    MediaRecord record;
    std::string json;
  };
  // One route: the pattern a request path must match whole, the operation that makes its
  // handler, and whether it belongs to the web page, which answers only to this computer's
  // names.
  struct Route {
    Route(std::string pattern, httplib::Server::Handler (KestiHttpServerInner::*prepare)(), bool forPage = false);
    std::string pattern;
    httplib::Server::Handler (KestiHttpServerInner::*prepare)();
    std::regex matcher;
    bool forPage;
  };

  void initializeServer();
  httplib::Server::Handler prepareForFetchListInterface();
  httplib::Server::Handler prepareForFetchPostInterface();
  httplib::Server::Handler prepareForFecthVideoInterface();
  httplib::Server::Handler prepareForFetchSubTitleListInterface();
  httplib::Server::Handler prepareForFetchSubTitleFileInterface();
  httplib::Server::Handler prepareForTvVideoInterface();
  httplib::Server::Handler prepareForTvThumbnailInterface();
  httplib::Server::Handler prepareForTvSubtitleInterface();
  httplib::Server::Handler prepareForPageFileInterface();
  httplib::Server::Handler prepareForPageLibraryInterface();
  httplib::Server::Handler prepareForPageSubtitleInterface();
  // The page's library follows both records.
  void remakePageLibrary();
  // Null until a record is loaded.
  std::shared_ptr<const PageLibrary> pageLibrary() const;

  void listen(std::uint64_t generation, const std::shared_ptr<StartAttempt>& attempt, const std::string& ipAddress,
              std::int32_t port);
  bool stopLocked();

  HttpLibraryServer svr_;
  std::shared_ptr<dispatch::ConcurrentQueue> serverQueue_;
  const std::vector<Route> supportReqests_;
  SharedRecord<VideoList> videoList_;
  SharedRecord<foundation::Value> supportSubtitlefileFormats_;
  const PageFiles pageFiles_;
  SharedRecord<PageLibraryOnce> pageLibrary_;
  TvThumbnails tvThumbnails_;

  // Start and stop bookkeeping. A start or stop bumps the generation, so a listening task that
  // has not bound yet knows it was superseded; one accept loop at a time uses the library
  // server, as a second listen() on it races with the first until that one has returned.
  std::mutex listenMutex_;
  std::condition_variable loopEnded_;
  bool loopActive_ = false;
  std::uint64_t generation_ = 0;
  int startsInFlight_ = 0;
};

}  // namespace corvanto::httpserver
