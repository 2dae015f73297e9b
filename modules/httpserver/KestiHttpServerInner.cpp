#include "KestiHttpServerInner.h"

#include "HttpDate.h"
#include "PageAnswer.h"
#include "PageHost.h"

#include "platform/dispatch/After.h"
#include "platform/foundation/HostName.h"
#include "platform/foundation/Log.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace corvanto::httpserver {

namespace {

using namespace std::chrono_literals;

// Settings for a household, where films play for hours beside short requests: a thread per
// connection in progress rather than a pool of eight, no client kept waiting on another, and a
// player may pause for minutes, unless the server is full and someone new comes. No one device
// holds more than a quarter of the workers. The "Keep-Alive" values clients see stay the
// library's (timeout=5, max=5).
constexpr ConnectionLimits kConnectionLimits{
    .keepAlive = 5s, .requestDeadline = 10s, .writePause = 10min, .stallAfter = 2s};
constexpr WorkerLimits kWorkerLimits{.connections = 512, .perPeer = 128, .idleThreadLifetime = 10s};
constexpr int kListenBacklog = 1024;

}  // namespace

// Shared by a listening task and its half-second timer: whichever reports first wins.
struct KestiHttpServerInner::StartAttempt {
  std::atomic<bool> calledBack{false};
  HandleResultBlock completion;

  void succeed() {
    if (!calledBack.exchange(true)) reportSuccess(completion);
  }
  void fail() {
    if (!calledBack.exchange(true)) reportFailure(completion, MediaServiceFailure::StartFailed, "Start TCP Server Faild");
  }
};

KestiHttpServerInner::Route::Route(std::string routePattern,
                                   httplib::Server::Handler (KestiHttpServerInner::*prepareHandler)(), bool page)
    : pattern(std::move(routePattern)), prepare(prepareHandler), matcher(pattern, std::regex::ECMAScript),
      forPage(page) {}

// The route table: each pattern must match the whole request path, and the first that matches
// serves it. supportReqests and prepareForFecthVideoInterface keep the spelling the rest of the
// service has always used.
KestiHttpServerInner::KestiHttpServerInner(const std::string& pageFolder)
    : svr_(kConnectionLimits, kWorkerLimits),
      serverQueue_(dispatch::makeConcurrentQueue("com.kesti.corvanto.httpserver.server")),
      supportReqests_{
          {"/list", &KestiHttpServerInner::prepareForFetchListInterface},
          {R"((/post/(\d+.\S+)))", &KestiHttpServerInner::prepareForFetchPostInterface},
          {R"((/video/(\d+.\S+)))", &KestiHttpServerInner::prepareForFecthVideoInterface},
          {R"((/subtitle_list/(\d+.\S+)))", &KestiHttpServerInner::prepareForFetchSubTitleListInterface},
          {R"((/subtitle/(\d+.\S+)/(.*)))", &KestiHttpServerInner::prepareForFetchSubTitleFileInterface},
          {R"(/dlna/video/(\d+\.\S+))", &KestiHttpServerInner::prepareForTvVideoInterface},
          {R"(/dlna/thumbnail/(\d+\.jpg))", &KestiHttpServerInner::prepareForTvThumbnailInterface},
          {R"(/dlna/subtitle/(\d+\.\S+)/(.+))", &KestiHttpServerInner::prepareForTvSubtitleInterface},
          {"/", &KestiHttpServerInner::prepareForPageFileInterface, true},
          {"/web/library.json", &KestiHttpServerInner::prepareForPageLibraryInterface, true},
          {R"(/web/vtt/(\d+.\S+)/(.*))", &KestiHttpServerInner::prepareForPageSubtitleInterface, true},
          {R"(/web/[A-Za-z0-9_.-]+)", &KestiHttpServerInner::prepareForPageFileInterface, true},
      },
      pageFiles_(PageFiles::load(pageFolder)) {
  initializeServer();
}

KestiHttpServerInner::~KestiHttpServerInner() {
  stopServer();
  // The queue's end waits for the listening tasks, before the state they use goes.
  serverQueue_.reset();
}

void KestiHttpServerInner::initializeServer() {
  if (!svr_.is_valid()) {
    foundation::systemLog("server has an error ...");
    return;
  }

  // The library's own options share the port (SO_REUSEPORT): a second server would bind it too,
  // and the kernel would deal a TV's connections out between the two libraries. A port in use
  // must fail to bind, so the next one is taken; SO_REUSEADDR still allows a quick restart.
  svr_.set_socket_options([](socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });

  // Handlers may use `this` freely: they run only inside listen(), which the destructor waits
  // for, and listen() joins every worker before it returns.
  svr_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    for (const Route& route : supportReqests_) {
      if (!std::regex_match(req.path, route.matcher)) continue;
      if (!route.forPage) return httplib::Server::HandlerResponse::Unhandled;
      addPageHeaders(res);
      if (hostNamesThisComputer(req.get_header_value("Host"), foundation::namesOfThisComputer())) {
        return httplib::Server::HandlerResponse::Unhandled;
      }
      res.status = 403;
      return httplib::Server::HandlerResponse::Handled;
    }
    throw std::runtime_error("Could not handle Request Path: " + req.path);
  });

  svr_.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr caught) {
    std::string message;
    try {
      if (caught) std::rethrow_exception(caught);
    } catch (const std::exception& exception) {
      message = exception.what();
    } catch (...) {
    }
    res.status = 501;
    res.set_content(message.substr(0, 1023), "text/html");
  });

  svr_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    // The library would cut the page to the request's byte ranges, and a range past the page's
    // end would turn a 404 into a 416: an error page always goes out whole.
    const_cast<httplib::Request&>(req).ranges.clear();
    char page[1024];
    std::snprintf(page, sizeof page, "<p>Error Status: <span style='color:red;'>%d</span></p>", res.status);
    res.set_content(page, "text/html");
  });

  // RFC 9110 section 6.6.1: a server with a clock sends Date in every response.
  svr_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
    res.set_header("Date", httpDate(std::chrono::system_clock::now()));
  });

  for (const Route& route : supportReqests_) svr_.Get(route.pattern, (this->*route.prepare)());
}

bool KestiHttpServerInner::isRunning() const { return svr_.is_running(); }

void KestiHttpServerInner::loadVideoListInfo(foundation::Value videoListInfo) {
  std::string json = foundation::prettyPrintedJson(videoListInfo);
  videoList_.store(std::make_shared<const VideoList>(VideoList{mediaRecordOf(videoListInfo), std::move(json)}));
  remakePageLibrary();
}

void KestiHttpServerInner::remakePageLibrary() {
  pageLibrary_.store(std::make_shared<const PageLibraryOnce>(videoListInfo(), supportSubtitlefileFormats()));
}

std::shared_ptr<const PageLibrary> KestiHttpServerInner::pageLibrary() const {
  const auto library = pageLibrary_.load();
  return library ? library->get() : nullptr;
}

std::shared_ptr<const MediaRecord> KestiHttpServerInner::videoListInfo() const {
  const auto list = videoList_.load();
  if (!list) return nullptr;
  return std::shared_ptr<const MediaRecord>(list, &list->record);
}

void KestiHttpServerInner::loadSubtitleFileFormats(foundation::Value formats) {
  supportSubtitlefileFormats_.store(std::make_shared<const foundation::Value>(std::move(formats)));
  if (videoList_.load()) remakePageLibrary();
}

void KestiHttpServerInner::startServerWithIPAddress(const std::string& ipAddress, std::int32_t port,
                                                    HandleResultBlock handleResultBlock) {
  if (ipAddress.empty()) {
    reportFailure(handleResultBlock, MediaServiceFailure::StartFailed, "Start TCP Server Faild, ipAddress is empty");
    return;
  }
  auto attempt = std::make_shared<StartAttempt>();
  attempt->completion = std::move(handleResultBlock);
  std::uint64_t generation;
  {
    std::lock_guard lock(listenMutex_);
    stopLocked();
    generation = generation_;
    ++startsInFlight_;
  }
  serverQueue_->async([this, generation, attempt, ipAddress, port] { listen(generation, attempt, ipAddress, port); });
}

bool KestiHttpServerInner::stopServer() {
  std::lock_guard lock(listenMutex_);
  return stopLocked();
}

bool KestiHttpServerInner::stopLocked() {
  const bool told = svr_.closeListeningSocket() || startsInFlight_ > 0;
  ++generation_;
  // A start still waiting for the old loop to end is superseded now and reports at once.
  loopEnded_.notify_all();
  return told;
}

void KestiHttpServerInner::listen(std::uint64_t generation, const std::shared_ptr<StartAttempt>& attempt,
                                  const std::string& ipAddress, std::int32_t port) {
  std::unique_lock lock(listenMutex_);
  // A start superseded while it waits gives up at once instead of waiting for the next loop.
  loopEnded_.wait(lock, [&] { return !loopActive_ || generation != generation_; });
  if (generation != generation_) {
    --startsInFlight_;
    lock.unlock();
    attempt->fail();
    return;
  }
  loopActive_ = true;
  lock.unlock();

  const bool bound = svr_.bind_to_port(ipAddress, port, 0);

  lock.lock();
  --startsInFlight_;
  const bool superseded = generation != generation_;
  if (!bound || superseded) {
    if (bound) svr_.closeListeningSocket();
    loopActive_ = false;
    loopEnded_.notify_all();
    lock.unlock();
    attempt->fail();
    return;
  }
  // Under the lock: a stop closes the socket under it too, so the number is still ours here.
  svr_.widenBacklog(kListenBacklog);
  lock.unlock();

  dispatch::after(std::chrono::milliseconds(500), [attempt] { attempt->succeed(); });
  const bool endedByStop = svr_.listen_after_bind();

  lock.lock();
  svr_.forgetListeningSocket();
  loopActive_ = false;
  loopEnded_.notify_all();
  lock.unlock();
  if (!endedByStop) attempt->fail();
}

}  // namespace corvanto::httpserver
