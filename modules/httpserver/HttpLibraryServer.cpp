#include "HttpLibraryServer.h"

#include <sys/socket.h>
#include <unistd.h>

namespace corvanto::httpserver {

bool HttpLibraryServer::closeListeningSocket() {
  const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
  {
    std::lock_guard lock(connectionsMutex_);
    for (const socket_t connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  if (listening == INVALID_SOCKET) return false;
  ::shutdown(listening, SHUT_RDWR);
  ::close(listening);
  return true;
}

bool HttpLibraryServer::admit(socket_t sock) {
  std::lock_guard lock(connectionsMutex_);
  // A connection accepted just before a stop is not served: the stop has passed it by.
  if (svr_sock_ == INVALID_SOCKET) return false;
  connections_.insert(sock);
  return true;
}

void HttpLibraryServer::release(socket_t sock) {
  std::lock_guard lock(connectionsMutex_);
  connections_.erase(sock);
}

bool HttpLibraryServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  if (admit(sock)) {
    ConnectionStream stream(sock, limits_);
    for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      if (!stream.awaitRequest()) break;
      bool closedByClient = false;
      served = process_request(stream, left == 1, closedByClient, nullptr);
      // Bytes beyond an answered request are the rest of one the library refused unread (a
      // bad request line leaves its headers), or a pipelined request, which the library never
      // served either: the connection ends rather than read them as a request of their own.
      if (!served || closedByClient || stream.holdsUnreadBytes()) break;
    }
    release(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace corvanto::httpserver
