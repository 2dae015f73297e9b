/*
 * Carries one connection's bytes between its socket and the HTTP parser, bounding each wait by a
 * deadline. A request starts with awaitRequest, which sets the deadline that read and is_readable
 * then share; before that it is the clock's epoch, so a read with an empty buffer fails. Reads are
 * served from a block buffer, while writes go straight to the socket until all bytes are taken.
 */
#include "ConnectionStream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace corvanto::httpserver {

namespace {

using Clock = std::chrono::steady_clock;

void addressAndPort(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
  char host[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  // The numeric flags avoid a name lookup; on failure ip and port keep the caller's values.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service, sizeof service,
                    NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
    ip = host;
    port = std::atoi(service);
  }
}

}  // namespace

bool ConnectionStream::awaitRequest() {
  activity_.idle();
  // Polls the socket alone: bytes already buffered do not end this wait, and holdsUnreadBytes
  // tells of them.
  if (!waitFor(POLLIN, Clock::now() + limits_.keepAlive)) return false;
  activity_.busy();
  requestDeadline_ = Clock::now() + limits_.requestDeadline;
  return true;
}

bool ConnectionStream::waitFor(short events, Clock::time_point deadline) const {
  for (;;) {
    // Rounding up keeps the last fraction: with 0.4 ms left it polls for 1 ms instead of giving up
    // early. Waits over a minute take several polls, which keeps the timeout within an int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd waiting{socket_, events, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(std::min<long long>(left, 60'000)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

bool ConnectionStream::is_readable() const {
  return bufferBegin_ < bufferEnd_ ||
         waitFor(POLLIN, std::min(requestDeadline_, Clock::now() + limits_.keepAlive));
}

bool ConnectionStream::waitWritable() const {
  // This poll returns at once, so a socket with room is not reported as blocked.
  pollfd now{socket_, POLLOUT, 0};
  if (::poll(&now, 1, 0) > 0) return true;
  activity_.blocked();
  const bool ready = waitFor(POLLOUT, Clock::now() + limits_.writePause);
  activity_.busy();
  return ready;
}

bool ConnectionStream::is_writable() const { return waitWritable(); }

ssize_t ConnectionStream::read(char* ptr, std::size_t size) {
  if (bufferBegin_ == bufferEnd_) {
    for (;;) {
      if (!waitFor(POLLIN, requestDeadline_)) return -1;
      // Readiness is only a hint: without MSG_DONTWAIT a recv that finds nothing would block past
      // the deadline.
      const ssize_t got = ::recv(socket_, buffer_, sizeof buffer_, MSG_DONTWAIT);
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (got <= 0) return got;
      bufferBegin_ = 0;
      bufferEnd_ = static_cast<std::size_t>(got);
      break;
    }
  }
  const std::size_t count = std::min(size, bufferEnd_ - bufferBegin_);
  std::memcpy(ptr, buffer_ + bufferBegin_, count);
  bufferBegin_ += count;
  return static_cast<ssize_t>(count);
}

ssize_t ConnectionStream::write(const char* ptr, std::size_t size) {
  std::size_t written = 0;
  while (written < size) {
    // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE. The write pause starts
    // afresh at each wait, so it limits a stall, not the whole write.
    const ssize_t sent = ::send(socket_, ptr + written, size - written, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) {
      written += static_cast<std::size_t>(sent);
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!waitWritable()) return -1;
    } else if (errno != EINTR) {
      return -1;
    }
  }
  return static_cast<ssize_t>(written);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    addressAndPort(address, length, ip, port);
  }
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    addressAndPort(address, length, ip, port);
  }
}

}  // namespace corvanto::httpserver
