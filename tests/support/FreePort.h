#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace corvanto::testing {

// A port nobody listens on right now, on any address. It is taken below the kernel's range for
// outgoing connections (32768 and up by default): a port from that range can be given to some
// connection between this answer and the bind that wants it. The start is random so that tests
// running side by side do not pick the same one.
inline int freeLoopbackPort() {
  constexpr int kFirst = 20000, kCount = 12000;
  std::random_device seed;
  const int start = static_cast<int>(seed() % kCount);
  for (int step = 0; step < kCount; ++step) {
    const int port = kFirst + (start + step) % kCount;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return port;
  }
  throw std::runtime_error("no free port");
}

}  // namespace corvanto::testing
