/*
 * Builds a pair of network namespaces joined by a veth link, lets a thread enter one, receives
 * datagrams together with the address they were sent to, and identifies the open sockets of the
 * process. VethNamespaces::create comes first, because the other two classes find a namespace by
 * the name it was given. Entering changes only the calling thread, and a guard must end before the
 * pair is destroyed if the thread is to be back by then.
 */
#include "NetworkNamespaces.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvanto::testing {

// Starts ip through the PATH without a shell, so arguments need no quoting. Its output is
// discarded, and only exit status 0 counts as success.
bool runIp(const std::vector<std::string>& arguments) {
  std::vector<std::string> words{"ip"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here until the child has
  // been started.
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, "ip", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait. Without the retry status would still be 0, which reads as a
  // successful exit.
  while (::waitpid(child, &status, 0) == -1 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::unique_ptr<VethNamespaces> VethNamespaces::create(std::string& whyNot) {
  if (::geteuid() != 0) {
    whyNot = "network namespaces need root";
    return nullptr;
  }
  // The process id keeps parallel test processes apart: process 412 uses cvt412a and cvt412b. A
  // second pair in the same process would clash while the first exists.
  const std::string stem = "cvt" + std::to_string(::getpid());
  std::unique_ptr<VethNamespaces> pair(new VethNamespaces(stem + "a", stem + "b"));
  if (!runIp({"netns", "add", pair->local_})) {
    whyNot = "`ip netns add` failed (no iproute2 or no namespace support)";
    // Empty names tell the destructor to delete nothing, since this call created no namespace.
    pair->local_.clear();
    pair->peer_.clear();
    return nullptr;
  }
  // Stops at the first failure. The peer namespace has to exist before peer0 can be placed in it,
  // and both ends must be up for traffic to pass.
  const bool made = runIp({"netns", "add", pair->peer_}) &&
                    runIp({"-n", pair->local_, "link", "add", "en0", "type", "veth", "peer", "name", "peer0",
                           "netns", pair->peer_}) &&
                    runIp({"-n", pair->local_, "link", "set", "en0", "up"}) &&
                    runIp({"-n", pair->peer_, "link", "set", "peer0", "up"});
  if (!made) {
    whyNot = "a veth pair between two network namespaces could not be made";
    // The names are kept here, so destroying pair removes whatever was already made.
    return nullptr;
  }
  return pair;
}

VethNamespaces::~VethNamespaces() {
  if (!local_.empty()) runIp({"netns", "del", local_});
  if (!peer_.empty()) runIp({"netns", "del", peer_});
}

ScopedNetworkNamespace::ScopedNetworkNamespace(const std::string& name) {
  // Must be opened before setns, as afterwards this path leads to the new namespace. It uses
  // thread-self because the threads of a process can be in different namespaces.
  original_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  const int target = ::open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
  const bool entered = original_ != -1 && target != -1 && ::setns(target, CLONE_NEWNET) == 0;
  if (target != -1) ::close(target);
  if (!entered) throw std::runtime_error("cannot enter network namespace " + name);
}

ScopedNetworkNamespace::~ScopedNetworkNamespace() {
  ::setns(original_, CLONE_NEWNET);
  ::close(original_);
}

DatagramReceiver::DatagramReceiver(const std::string& namespaceName, std::uint16_t port) {
  // A socket belongs to the namespace of the thread that made it, wherever it is used later.
  std::string failure;
  // A helper thread enters the namespace so that the caller never leaves its own. The join below
  // makes socket_ and failure ready to read.
  std::thread maker([&] {
    try {
      ScopedNetworkNamespace inside(namespaceName);
      socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      const int on = 1;
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_ANY);
      // IP_PKTINFO makes the kernel attach the destination address to each datagram, which receive
      // depends on.
      if (socket_ == -1 || ::setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
          ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        failure = "cannot bind a datagram socket to port " + std::to_string(port);
      }
    } catch (const std::exception& error) {
      // An exception leaving a thread ends the process, so it is carried over as text and thrown
      // again in the caller.
      failure = error.what();
    }
  });
  maker.join();
  if (!failure.empty()) throw std::runtime_error(failure);
}

DatagramReceiver::~DatagramReceiver() {
  if (socket_ != -1) ::close(socket_);
}

// Gives no value on a timeout or an error. A payload longer than 2048 bytes is cut to that size.
std::optional<DatagramReceiver::Datagram> DatagramReceiver::receive(std::chrono::milliseconds timeout) {
  pollfd ready{socket_, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(timeout.count())) != 1) return std::nullopt;
  char payload[2048];
  char control[CMSG_SPACE(sizeof(in_pktinfo))];
  iovec vector{payload, sizeof payload};
  msghdr message{};
  message.msg_iov = &vector;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  const ssize_t length = ::recvmsg(socket_, &message, 0);
  if (length < 0) return std::nullopt;
  Datagram datagram{std::string(payload, static_cast<std::size_t>(length)), ""};
  for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header)) {
    if (header->cmsg_level != IPPROTO_IP || header->cmsg_type != IP_PKTINFO) continue;
    in_pktinfo info{};
    std::memcpy(&info, CMSG_DATA(header), sizeof info);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
    datagram.destination = text;
  }
  return datagram;
}

// Each identity is the link text of a descriptor, such as "socket:[12345]", whose number differs
// between sockets that are open together. The descriptor used to read the directory is listed as
// well but leads to no socket, so it drops out.
std::vector<std::string> openSocketIdentities() {
  std::vector<std::string> identities;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
    const auto target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with("socket:")) identities.push_back(target.string());
  }
  return identities;
}

// Gives an empty text if the descriptor is not open. It does not check for a socket: an open file
// gives its path.
std::string socketIdentity(int descriptor) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error);
  return error ? std::string() : target.string();
}

}  // namespace corvanto::testing
