#include "HttpLibraryServer.h"

#include "GrowingTaskQueue.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace corvanto::httpserver {

namespace {

using Clock = ConnectionActivity::Clock;

// A connection that waits for room looks again this often, as a write that waits long enough
// to count as stalled tells no one.
constexpr auto kRoomRecheck = std::chrono::milliseconds(100);
// A connection that has just answered stays busy until its worker waits for the next request:
// a newcomer of a peer past its share waits this long for one of its own to give way before it
// is refused, or a busy machine would refuse it for a worker that has yet to run.
constexpr auto kShareGrace = std::chrono::seconds(1);

std::string peerAddress(socket_t sock) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  char host[NI_MAXHOST] = {};
  if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      ::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, nullptr, 0,
                    NI_NUMERICHOST) != 0) {
    return {};
  }
  return host;
}

bool hasBytesToRead(socket_t sock) {
  pollfd ready{sock, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
}

}  // namespace

HttpLibraryServer::HttpLibraryServer(const ConnectionLimits& limits, const WorkerLimits& workers)
    : limits_(limits), workers_(workers) {
  // Beyond the connections served, threads for those waiting for room or giving way, so that
  // making room never waits for a thread.
  const std::size_t threads = workers_.connections + workers_.connections / 4 + 2;
  new_task_queue = [threads, lifetime = workers_.idleThreadLifetime] {
    return new GrowingTaskQueue(threads, lifetime);
  };
}

bool HttpLibraryServer::closeListeningSocket() {
  const socket_t listening = svr_sock_.exchange(INVALID_SOCKET);
  {
    std::lock_guard lock(connectionsMutex_);
    for (const auto& connection : connections_) ::shutdown(connection.first, SHUT_RDWR);
  }
  roomMade_.notify_all();
  if (listening == INVALID_SOCKET) return false;
  ::shutdown(listening, SHUT_RDWR);
  ::close(listening);
  return true;
}

ConnectionActivity* HttpLibraryServer::admit(socket_t sock) {
  const std::string peer = peerAddress(sock);
  std::unique_lock lock(connectionsMutex_);
  std::optional<Clock::time_point> refuseAt;
  for (;;) {
    // A connection accepted just before a stop is not served: the stop has passed it by.
    if (svr_sock_ == INVALID_SOCKET) return nullptr;
    const auto held = perPeer_.find(peer);
    if (held != perPeer_.end() && held->second >= workers_.perPeer) {
      // A peer past its share makes room among its own connections, never among others'.
      const auto own = pickToGiveWay(&peer);
      if (own != connections_.end()) {
        giveWay(own);
        continue;
      }
      const auto now = Clock::now();
      if (!refuseAt) refuseAt = now + kShareGrace;
      if (now >= *refuseAt) return nullptr;
      roomMade_.wait_for(lock, kRoomRecheck);
    } else if (inProgress_ >= workers_.connections) {
      const auto any = pickToGiveWay(nullptr);
      if (any != connections_.end()) {
        giveWay(any);
      } else {
        roomMade_.wait_for(lock, kRoomRecheck);
      }
    } else {
      break;
    }
  }
  ++inProgress_;
  ++perPeer_[peer];
  return &connections_.try_emplace(sock, peer).first->second.activity;
}

HttpLibraryServer::Connections::iterator HttpLibraryServer::pickToGiveWay(const std::string* peer) {
  const auto now = Clock::now();
  std::vector<socket_t> spoken;
  for (;;) {
    auto chosen = connections_.end();
    // Lower ranks first, then the longest wait: 0 a stalled write, 1 a wait for a request.
    std::tuple<int, Clock::time_point> best{2, Clock::time_point::max()};
    for (auto connection = connections_.begin(); connection != connections_.end(); ++connection) {
      if (connection->second.leaving || (peer && connection->second.peer != *peer)) continue;
      if (std::find(spoken.begin(), spoken.end(), connection->first) != spoken.end()) continue;
      const auto [state, since] = connection->second.activity.snapshot();
      int rank;
      if (state == ConnectionActivity::State::Blocked && now - since >= limits_.stallAfter) {
        rank = 0;
      } else if (state == ConnectionActivity::State::Idle) {
        rank = 1;
      } else {
        continue;
      }
      if (std::tuple(rank, since) < best) {
        best = {rank, since};
        chosen = connection;
      }
    }
    // A request that has come while its worker has yet to wake makes the connection a working one.
    if (chosen == connections_.end() || std::get<0>(best) != 1 || !hasBytesToRead(chosen->first)) return chosen;
    spoken.push_back(chosen->first);
  }
}

void HttpLibraryServer::giveWay(Connections::iterator connection) {
  connection->second.leaving = true;
  stopCounting(connection->second);
  // Ends whatever its worker waits for at once; the worker closes it.
  ::shutdown(connection->first, SHUT_RDWR);
}

void HttpLibraryServer::stopCounting(const Connection& connection) {
  --inProgress_;
  const auto held = perPeer_.find(connection.peer);
  if (--held->second == 0) perPeer_.erase(held);
}

void HttpLibraryServer::release(socket_t sock) {
  {
    std::lock_guard lock(connectionsMutex_);
    const auto connection = connections_.find(sock);
    if (!connection->second.leaving) stopCounting(connection->second);
    connections_.erase(connection);
  }
  roomMade_.notify_all();
}

bool HttpLibraryServer::process_and_close_socket(socket_t sock) {
  bool served = false;
  if (ConnectionActivity* activity = admit(sock)) {
    {
      ConnectionStream stream(sock, limits_, *activity);
      for (std::size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        if (!stream.awaitRequest()) break;
        bool closedByClient = false;
        served = process_request(stream, left == 1, closedByClient, nullptr);
        // Bytes beyond an answered request are the rest of one the library refused unread (a
        // bad request line leaves its headers), or a pipelined request, which the library
        // never served either: the connection ends rather than read them as a request of
        // their own.
        if (!served || closedByClient || stream.holdsUnreadBytes()) break;
      }
    }
    release(sock);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return served;
}

}  // namespace corvanto::httpserver
