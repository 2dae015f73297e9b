#pragma once

#include "modules/httpserver/KestiHttpServerInner.h"
#include "tests/support/FreePort.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/TempDirectory.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace corvanto::testing {

// How soon a device must have its answer, however busy the server is.
inline constexpr std::chrono::seconds kAnswerDeadline{kSanitizedBuild ? 5 : 1};

namespace fs = std::filesystem;

// Bytes whose value tells their position, so a wrong range shows.
inline std::string patternBytes(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 31 + i / 251) % 256);
  return bytes;
}

inline void writeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path);
}

inline int connectLoopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot connect to port " + std::to_string(port));
  }
  return fd;
}

// A connection from `source`, any address of 127/8, so that tests can play several devices on
// loopback. `receiveBuffer` above 0 keeps what the server can push before it must wait small;
// a non-blocking connection returns before the server has accepted it.
inline int connectFrom(const std::string& source, int port, bool nonBlocking = false, int receiveBuffer = 0) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  ::inet_pton(AF_INET, source.c_str(), &address.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind to " + source);
  }
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    throw std::runtime_error("cannot connect from " + source);
  }
  return fd;
}

inline void sendAll(int fd, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error("send failed");
    sent += static_cast<std::size_t>(n);
  }
}

// One HTTP answer as it came over the wire.
struct RawResponse {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Whether the server closed the connection before the deadline.
  bool closed = false;

  std::vector<std::string> values(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : headers) {
      if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                     [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
        found.push_back(value);
      }
    }
    return found;
  }
  std::string value(const std::string& name) const {
    const auto found = values(name);
    return found.empty() ? "" : found.front();
  }
};

// Parses what came over the wire; status 0 while the head is incomplete.
inline RawResponse parseResponse(const std::string& received) {
  RawResponse response;
  const auto headEnd = received.find("\r\n\r\n");
  if (headEnd == std::string::npos || received.size() < 12) return response;
  const std::string head = received.substr(0, headEnd);
  response.body = received.substr(headEnd + 4);
  response.status = std::stoi(head.substr(9, 3));
  std::size_t lineStart = head.find("\r\n");
  while (lineStart != std::string::npos) {
    lineStart += 2;
    const auto lineEnd = head.find("\r\n", lineStart);
    const std::string line = head.substr(lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
      std::string value = line.substr(colon + 1);
      value.erase(0, value.find_first_not_of(' '));
      response.headers.emplace_back(line.substr(0, colon), value);
    }
    lineStart = lineEnd;
  }
  return response;
}

enum class ReadUntil { Answered, Closed };

// Sends the request text and reads until the answer is complete (its head, and as many body
// bytes as "Content-Length" says unless `headOnly`) or, with ReadUntil::Closed, until the
// server closes the connection; either way no longer than the deadline.
inline RawResponse rawExchange(int port, const std::string& request, ReadUntil until = ReadUntil::Closed,
                               bool headOnly = false, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  const int fd = connectLoopback(port);
  sendAll(fd, request);
  std::string received;
  bool closed = false;
  const auto end = std::chrono::steady_clock::now() + deadline;
  char buffer[65536];
  auto answered = [&] {
    const RawResponse response = parseResponse(received);
    if (response.status == 0) return false;
    if (headOnly) return true;
    const std::string length = response.value("Content-Length");
    return !length.empty() && response.body.size() >= std::stoull(length);
  };
  while (std::chrono::steady_clock::now() < end) {
    if (until == ReadUntil::Answered && answered()) break;
    pollfd waiting{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (::poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 1))) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed = true;
      break;
    }
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  RawResponse response = parseResponse(received);
  response.closed = closed;
  return response;
}

// A GET that leaves the connection open, as a player's is.
inline std::string getRequest(const std::string& target, const std::string& extraHeaders = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
}

// A request that asks the server to close after answering, so reading to the end is quick.
inline RawResponse request(int port, const std::string& target, const std::string& extraHeaders = "",
                           const std::string& method = "GET") {
  return rawExchange(port,
                     method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extraHeaders + "\r\n",
                     ReadUntil::Answered, method == "HEAD");
}

inline std::string errorPage(int status) {
  return "<p>Error Status: <span style='color:red;'>" + std::to_string(status) + "</span></p>";
}

// What a start reported.
struct StartOutcome {
  bool success = false;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<foundation::Error> error;
  int reports = 0;
};

// Collects the reports of one start; `wait` returns the first one.
class StartReport {
 public:
  httpserver::HandleResultBlock block() {
    return [this](bool success, std::optional<std::string> code, std::optional<std::string> message,
                  std::optional<foundation::Error> error) {
      std::lock_guard lock(mutex_);
      if (outcome_.reports++ == 0) outcome_ = {success, std::move(code), std::move(message), std::move(error), 1};
      reported_.notify_all();
    };
  }
  StartOutcome wait(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    std::unique_lock lock(mutex_);
    if (!reported_.wait_for(lock, timeout, [&] { return outcome_.reports > 0; })) {
      throw std::runtime_error("the start did not report");
    }
    return outcome_;
  }
  int reports() {
    std::lock_guard lock(mutex_);
    return outcome_.reports;
  }

 private:
  std::mutex mutex_;
  std::condition_variable reported_;
  StartOutcome outcome_;
};

inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// How many descriptors of this process are open on the file.
inline int openDescriptorsTo(const std::string& path) {
  int count = 0;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", error)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError) == path) ++count;
  }
  return count;
}

// A media server on 127.0.0.1 and a folder for its files; stopped when the test ends.
class MediaServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library builds its range parser's regular expressions on first use, behind a guard
    // that ThreadSanitizer cannot see in the uninstrumented library; building them here, before
    // any worker exists, orders them before every worker that uses them.
    httplib::Ranges warmUp;
    httplib::detail::parse_range_header("bytes=0-1", warmUp);
    server = std::make_unique<httpserver::KestiHttpServerInner>(pageFolder);
    port = freeLoopbackPort();
    StartReport report;
    server->startServerWithIPAddress("127.0.0.1", port, report.block());
    const StartOutcome outcome = report.wait();
    ASSERT_TRUE(outcome.success) << outcome.message.value_or("");
  }
  // Destroying the server waits for its loop, so everything the workers did is over before the
  // test ends.
  void TearDown() override { server.reset(); }

  // One item per entry: videopath/posterpath names and their real paths.
  static foundation::Value item(const std::string& videoName, const std::string& videoReal,
                                const std::string& posterName = "", const std::string& posterReal = "") {
    return {{"videopath", videoName}, {"videopathreal", videoReal}, {"posterpath", posterName},
            {"posterpathreal", posterReal}};
  }
  void loadItems(std::vector<foundation::Value> items) {
    server->loadVideoListInfo(foundation::Value{{"items", foundation::Value(std::move(items))}});
  }

  TempDirectory dir;
  // Where the server reads its web page from, set before SetUp.
  std::string pageFolder = httpserver::PageFiles::bundledFolder();
  std::unique_ptr<httpserver::KestiHttpServerInner> server;
  int port = 0;
};

}  // namespace corvanto::testing
