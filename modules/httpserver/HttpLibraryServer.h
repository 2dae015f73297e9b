#pragma once

#include "ConnectionActivity.h"
#include "ConnectionStream.h"

#include <httplib.h>

#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace corvanto::httpserver {

// How many connections the server serves at once, each on a thread of its own.
struct WorkerLimits {
  // Connections in progress at once. Past it, a new connection is served in place of one that
  // has stopped reading or waits for a request; while every one works, it waits its turn.
  std::size_t connections;
  // How many of those one peer address may hold; past it, the peer's new connection is served
  // in place of one of its own waiting connections, or not at all.
  std::size_t perPeer;
  // How long a thread left without a connection stays for the next one.
  std::chrono::milliseconds idleThreadLifetime;
};

// The library's server as a household needs it: each connection is served by a stream of our
// own with the limits below, the listening socket takes a burst of connections, a full server
// makes room for a new client rather than keep it waiting, and closing the listening socket
// also ends every open connection, whatever it is waiting for, so that a stop never waits on a
// client.
class HttpLibraryServer : public httplib::Server {
 public:
  HttpLibraryServer(const ConnectionLimits& limits, const WorkerLimits& workers);

  // After bind_to_port: lets `backlog` connections wait for their accept, where the library
  // allows 5 and drops the SYNs of a burst beyond them.
  void widenBacklog(int backlog) { ::listen(svr_sock_, backlog); }

  // Ends the accept loop (or the one about to start) and every open connection; false when no
  // listening socket was open.
  bool closeListeningSocket();

  // After the accept loop has returned: a loop that failed closed the socket itself but left
  // its number behind, which must never be closed a second time.
  void forgetListeningSocket() { svr_sock_.store(INVALID_SOCKET); }

 private:
  struct Connection {
    explicit Connection(std::string peerAddress) : peer(std::move(peerAddress)) {}
    const std::string peer;
    ConnectionActivity activity;
    // Told to give way: its socket is shut down and it no longer counts against any limit.
    bool leaving = false;
  };
  using Connections = std::map<socket_t, Connection>;

  // Replaces the library's connection loop: the same requests, through ConnectionStream.
  bool process_and_close_socket(socket_t sock) override;

  // Registers the connection once there is room for it; null when it is not to be served.
  ConnectionActivity* admit(socket_t sock);
  void release(socket_t sock);
  // The connection that gives way first, of one peer or of all: the one that has stopped
  // reading for longest, else the one that has waited longest for a request. end() when every
  // one is working.
  Connections::iterator pickToGiveWay(const std::string* peer);
  void giveWay(Connections::iterator connection);
  void stopCounting(const Connection& connection);

  const ConnectionLimits limits_;
  const WorkerLimits workers_;
  // The connections being served; a socket leaves the map before it is closed, so a stop or a
  // connection giving way never shuts down a descriptor number that has been given to
  // something else meanwhile.
  std::mutex connectionsMutex_;
  std::condition_variable roomMade_;
  Connections connections_;
  // Connections not leaving, in all and per peer address.
  std::size_t inProgress_ = 0;
  std::unordered_map<std::string, std::size_t> perPeer_;
};

}  // namespace corvanto::httpserver
