#pragma once

#include <httplib.h>

#include <sys/socket.h>
#include <unistd.h>

namespace corvanto::httpserver {

// The library's server with a way to close its listening socket whatever the loop's state:
// the library's own stop() acts only while the accept loop runs, which leaves the moments
// between binding and looping uncovered.
class HttpLibraryServer : public httplib::Server {
 public:
  // Ends the accept loop (or the one about to start); false when no socket was open.
  bool closeListeningSocket() {
    const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
    if (listening == INVALID_SOCKET) return false;
    ::shutdown(listening, SHUT_RDWR);
    ::close(listening);
    return true;
  }

  // After the accept loop has returned: a loop that failed closed the socket itself but left
  // its number behind, which must never be closed a second time.
  void forgetListeningSocket() { svr_sock_.store(INVALID_SOCKET); }
};

}  // namespace corvanto::httpserver
