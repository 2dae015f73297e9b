#pragma once

#include "ConnectionActivity.h"

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace corvanto::httpserver {

// How long a connection may keep the server waiting, and for what.
struct ConnectionLimits {
  // For the first byte of a request, on a connection that is open but quiet.
  std::chrono::milliseconds keepAlive;
  // From a request's first byte to the last byte of its head and body: a client that sends
  // a byte now and then holds its connection no longer than this.
  std::chrono::milliseconds requestDeadline;
  // For the client to take the next bytes of an answer: a paused player stops reading and
  // reads on later on the same connection.
  std::chrono::milliseconds writePause;
  // A write that has waited this long means the client stopped reading rather than read
  // slowly: when the server is full, such a connection is the first to give way.
  std::chrono::milliseconds stallAfter;
};

// One accepted connection as the library's request parser reads and writes it. The socket
// stays blocking for the library's sake; every wait is a poll bounded by the limits above, and
// a shutdown of the socket ends any of them at once. What it waits for goes to `activity`, so
// the server can tell a quiet or stalled connection from a working one.
class ConnectionStream final : public httplib::Stream {
 public:
  ConnectionStream(int socket, const ConnectionLimits& limits, ConnectionActivity& activity)
      : socket_(socket), limits_(limits), activity_(activity) {}

  // Waits up to the keep-alive time for the next request; false when none comes or the
  // connection ended. Starts that request's deadline.
  bool awaitRequest();
  // Bytes that came after the request just answered.
  bool holdsUnreadBytes() const { return bufferBegin_ < bufferEnd_; }

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, std::size_t size) override;
  ssize_t write(const char* ptr, std::size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  int socket() const override { return socket_; }

 private:
  // Waits for `events` until `deadline`; true when the socket is ready (or has ended).
  bool waitFor(short events, std::chrono::steady_clock::time_point deadline) const;
  // Waits up to the write pause for the client to take bytes, reported as blocked meanwhile.
  bool waitWritable() const;

  const int socket_;
  const ConnectionLimits limits_;
  ConnectionActivity& activity_;
  std::chrono::steady_clock::time_point requestDeadline_{};
  // The library reads a request's head a byte at a time: bytes come off the socket in blocks.
  char buffer_[4096];
  std::size_t bufferBegin_ = 0;
  std::size_t bufferEnd_ = 0;
};

}  // namespace corvanto::httpserver
