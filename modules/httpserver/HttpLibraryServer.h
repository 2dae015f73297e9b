#pragma once

#include "ConnectionStream.h"

#include <httplib.h>

#include <sys/socket.h>

#include <cstddef>
#include <mutex>
#include <set>
#include <string>

namespace corvanto::httpserver {

// The library's server as a household needs it: each connection is served by a stream of our
// own with the limits below, the listening socket takes a burst of connections, and closing the
// listening socket also ends every open connection, whatever it is waiting for, so that a stop
// never waits on a client.
class HttpLibraryServer : public httplib::Server {
 public:
  explicit HttpLibraryServer(const ConnectionLimits& limits) : limits_(limits) {}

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
  // Replaces the library's connection loop: the same requests, through ConnectionStream.
  bool process_and_close_socket(socket_t sock) override;

  bool admit(socket_t sock);
  void release(socket_t sock);

  const ConnectionLimits limits_;
  // The connections being served; a socket leaves the set before it is closed, so a stop never
  // shuts down a descriptor number that has been given to something else meanwhile.
  std::mutex connectionsMutex_;
  std::set<socket_t> connections_;
};

}  // namespace corvanto::httpserver
