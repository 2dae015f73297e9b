/*
 * Opens one datagram socket, sends text through it to a list of addresses and closes it, handing
 * each outcome to the caller's block. A start has to come before a send: it stores the descriptor,
 * address family and port, and the send then fills in just the address for each datagram. The
 * stored descriptor is -1 while no socket is held.
 */
#include "KestiUDPSocket.h"

#include "KestiHttpServerUtils.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace corvanto::httpserver {

// The null block keeps this close silent. With no socket held the number passed is -1, which the
// close turns away.
KestiUDPSocket::~KestiUDPSocket() {
  colseSocketUDP(currentSocketUDPNum_, nullptr);
  socketUDPIsRunning_ = false;
}

std::optional<std::vector<std::string>> KestiUDPSocket::getSocketUDPBroadcastAddresses() const {
  return KestiHttpServerUtils::getbroadcastAddresses();
}

void KestiUDPSocket::startUDPBroadcastSocketWithPortNum(std::int32_t port,
                                                        const HandleResultBlock& handleResultBlock) {
  if (port < 1) {
    reportFailure(handleResultBlock, MediaServiceFailure::IllegalPort, "startUDPBroadcast with illegal port number: " + std::to_string(port));
    return;
  }
  // A restart gives up the old descriptor first, since overwriting its number would leak it.
  if (currentSocketUDPNum_ != -1) ::close(currentSocketUDPNum_);

  currentSocketUDPNum_ = ::socket(AF_INET, SOCK_DGRAM, 0);
  if (currentSocketUDPNum_ == -1) {
    reportFailure(handleResultBlock, MediaServiceFailure::SocketSetupFailed, "initialize UDP socket failed");
    return;
  }
  const std::int32_t enable = 1;
  // Without SO_BROADCAST the system refuses a send to a broadcast address. On failure the new
  // descriptor stays stored, so a later start closes it.
  if (::setsockopt(currentSocketUDPNum_, SOL_SOCKET, SO_BROADCAST, &enable, sizeof enable) != 0) {
    reportFailure(handleResultBlock, MediaServiceFailure::SocketSetupFailed, "initialize UDP socket failed");
    return;
  }

  std::memset(&socketUDPAddress, 0, sizeof socketUDPAddress);
  socketUDPAddress.sin_family = AF_INET;
  // The port is stored in network byte order. Ports above 65535 wrap: 70000 & 0xffff is 4464.
  socketUDPAddress.sin_port = htons(static_cast<std::uint16_t>(port & 0xffff));
  socketUDPIsRunning_ = true;
  reportSuccess(handleResultBlock);
}

// The lower bound matters when nothing is open: -1 would equal the stored number and reach
// close().
void KestiUDPSocket::colseSocketUDP(std::int32_t socketNum, const HandleResultBlock& handleResultBlock) {
  // Only the socket this object opened: a number from the script must never close the server's
  // listening socket or any other descriptor of the process.
  if (socketNum < 1 || socketNum != currentSocketUDPNum_) {
    reportFailure(handleResultBlock, MediaServiceFailure::NoSuchSocket,
                  "closeUDPBroadcastSocket failed with no exist socket: " + std::to_string(socketNum));
    return;
  }
  if (::close(socketNum) != 0) {
    reportFailure(handleResultBlock, MediaServiceFailure::CloseRefused, "closeUDPBroadcastSocket failed with unknow reason");
    return;
  }
  socketUDPIsRunning_ = false;
  currentSocketUDPNum_ = -1;
  reportSuccess(handleResultBlock);
}

void KestiUDPSocket::sendBroadcastWith(const std::vector<std::optional<std::string>>& addresses,
                                       const std::string& content, const HandleResultBlock& handleResultBlock) {
  // The payload is a C string: it ends at the first zero byte and carries no terminator.
  const std::size_t payloadLength = std::strlen(content.c_str());
  for (const auto& address : addresses) {
    if (!address) {
      reportFailure(handleResultBlock, MediaServiceFailure::SendFailed, "sendBroadcast content: " + content + " failed");
      // One absent address does not end the loop; the addresses after it are still sent to.
      continue;
    }
    // inet_addr's classic parse: a text that is no address is INADDR_NONE, the limited broadcast.
    socketUDPAddress.sin_addr.s_addr = ::inet_addr(address->c_str());
    // With no socket held the descriptor is -1, so sendto fails and the address is reported as a
    // failure.
    const ssize_t sent = ::sendto(currentSocketUDPNum_, content.data(), payloadLength, 0,
                                  reinterpret_cast<const sockaddr*>(&socketUDPAddress), sizeof socketUDPAddress);
    if (sent == -1) {
      reportFailure(handleResultBlock, MediaServiceFailure::SendFailed, "sendBroadcast content: " + content + " failed");
    } else {
      reportSuccess(handleResultBlock);
    }
  }
}

}  // namespace corvanto::httpserver
