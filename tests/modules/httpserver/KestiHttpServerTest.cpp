/*
 * Drives an HTTP server in two ways: by module and method name through a Bridge, and directly on
 * KestiHttpServerInner, where a StartReport collects the outcome of a start. Sockets held by the
 * test supply occupied ports, and plain loopback connections show whether a loop still listens.
 * Together the tests follow a server through start, refused start, replacement by a later start,
 * stop and destruction. Stopping and replacing finish in the background, so several checks poll
 * with waitUntil instead of expecting the new state at once.
 */
#include "HttpTestSupport.h"

#include "modules/httpserver/KestiHttpServerErrors.h"
#include "tests/support/BridgeCall.h"

#include <atomic>
#include <stdexcept>

namespace corvanto::testing {
namespace {

using foundation::Value;
using host::Bridge;

constexpr const char* kModule = "KestiHttpServer";

// A socket bound on loopback. Unless `shared`, nobody can share its port; a shared one holds it
// as a second server that sets SO_REUSEPORT would.
class BoundSocket {
 public:
  // Port 0 leaves the choice to the kernel. CLOEXEC keeps programs started during the test from
  // inheriting the socket and holding the port open.
  BoundSocket(int type, int port = 0, bool shared = false) : fd_(::socket(AF_INET, type | SOCK_CLOEXEC, 0)) {
    const int yes = 1;
    // This has to come before bind, because the option decides whether the bound port can be
    // shared.
    if (shared) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0) throw std::runtime_error("bind failed");
    // Only a stream socket can listen; a datagram socket occupies its port by being bound.
    if (type == SOCK_STREAM) ::listen(fd_, 4);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    // With port 0 the number is known only after bind, so it is read back from the socket and
    // turned from network to host byte order.
    port_ = ntohs(address.sin_port);
  }
  // Closing frees the port, so the object has to outlive the checks that expect the port to be
  // taken.
  ~BoundSocket() { ::close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

host::Settlement call(Bridge& bridge, const std::string& method, host::Arguments arguments = {}) {
  return callAndWait(bridge, kModule, method, std::move(arguments));
}

TEST(KestiHttpServerTest, ProbesPortsWithLsof) {
  Bridge bridge;
  const BoundSocket tcp(SOCK_STREAM);
  const BoundSocket udp(SOCK_DGRAM);
  EXPECT_EQ(resolvedValue(call(bridge, "checkTCPPortAvailable", {tcp.port()})), false);
  // A port such as 40000 is sent as 40000.7 and must be probed as 40000, which is taken. Rounding
  // would probe 40001 instead.
  EXPECT_EQ(resolvedValue(call(bridge, "checkTCPPortAvailable", {tcp.port() + 0.7})), false) << "fraction cut off";
  EXPECT_EQ(resolvedValue(call(bridge, "checkUDPPortAvailable", {udp.port()})), false);
  EXPECT_EQ(resolvedValue(call(bridge, "checkTCPPortAvailable", {freeLoopbackPort()})), true);
  // The UDP port of the TCP listener is free, and the other way round.
  EXPECT_EQ(resolvedValue(call(bridge, "checkUDPPortAvailable", {tcp.port()})), true);
  EXPECT_EQ(resolvedValue(call(bridge, "checkTCPPortAvailable", {udp.port()})), true);
}

TEST(KestiHttpServerTest, LoadsRecordsAndStartsRestartsAndStopsTheServer) {
  Bridge bridge;
  EXPECT_EQ(resolvedValue(call(bridge, "getTcpServerIsRunning")), false);
  // Closing with nothing running is an answer of false, not a rejection.
  EXPECT_EQ(resolvedValue(call(bridge, "closeTCPServer")), false);
  // The list is accepted whatever its shape; "/list" later returns this same value pretty-printed.
  EXPECT_EQ(resolvedValue(call(bridge, "loadTCPServerVideoListInfo", {Value{{"anything", 1}}})), nullptr);
  EXPECT_EQ(resolvedValue(call(bridge, "loadTCPServerSubtitleFileFormats", {Value{1, "x"}})), nullptr);

  const int first = freeLoopbackPort();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(resolvedValue(call(bridge, "startTCPServerWithIPAddress", {"127.0.0.1", first + 0.9})), true);
  // A start settles no sooner than half a second after the call, so callers must not expect an
  // immediate answer.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
  EXPECT_EQ(resolvedValue(call(bridge, "getTcpServerIsRunning")), true);
  EXPECT_EQ(request(first, "/list").body, foundation::prettyPrintedJson(Value{{"anything", 1}}));

  // An empty address has its own message and is refused without touching the running server,
  // unlike a valid start, which replaces it.
  const host::Rejection empty = rejection(call(bridge, "startTCPServerWithIPAddress", {"", first}));
  EXPECT_EQ(empty, host::makeRejection(httpserver::kMediaServiceErrorDomain, -40,
                                             "Start TCP Server Faild, ipAddress is empty"));
  EXPECT_EQ(request(first, "/list").status, 200) << "the running server keeps running";

  // A start while running stops the old loop and settles once.
  const int second = freeLoopbackPort();
  // Atomic because the callback may run on another thread than the one polling the count. It is
  // checked again at the end, where a second settlement would make it 2.
  std::atomic<int> settlements{0};
  ASSERT_FALSE(bridge.invokeAsync(kModule, "startTCPServerWithIPAddress", {"127.0.0.1", second},
                                  [&](host::Settlement s) {
                                    EXPECT_EQ(std::get<Value>(s), true);
                                    ++settlements;
                                  }));
  ASSERT_TRUE(waitUntil([&] { return settlements > 0; }));
  EXPECT_EQ(request(second, "/list").status, 200);
  // The replaced server must have let go of its port, not merely handed new requests to the other
  // one.
  EXPECT_THROW(connectLoopback(first), std::runtime_error);

  EXPECT_EQ(resolvedValue(call(bridge, "closeTCPServer")), true);
  // The close is answered before the loop has necessarily ended, so the running state is polled.
  EXPECT_TRUE(waitUntil([&] { return resolvedValue(call(bridge, "getTcpServerIsRunning")) == false; }));
  EXPECT_EQ(resolvedValue(call(bridge, "closeTCPServer")), false);
  // Longer than the half second a start takes, so that a late second settlement would be counted.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(settlements, 1);
}

TEST(KestiHttpServerTest, BindFailuresReject40) {
  Bridge bridge;
  const BoundSocket taken(SOCK_STREAM);
  const BoundSocket takenToShare(SOCK_STREAM, 0, true);
  // In order: an address from a documentation range that the machine does not own, a port held
  // exclusively, a port held with SO_REUSEPORT, and text that is no address. The third must fail
  // too: the server may not quietly share a port with another one.
  for (const auto& [address, port] : {std::pair<std::string, int>{"192.0.2.1", freeLoopbackPort()},
                                      std::pair<std::string, int>{"127.0.0.1", taken.port()},
                                      std::pair<std::string, int>{"127.0.0.1", takenToShare.port()},
                                      std::pair<std::string, int>{"not an address", freeLoopbackPort()}}) {
    SCOPED_TRACE(address);
    EXPECT_EQ(rejection(call(bridge, "startTCPServerWithIPAddress", {address, port})),
              host::makeRejection(httpserver::kMediaServiceErrorDomain, -40, "Start TCP Server Faild"));
    EXPECT_EQ(resolvedValue(call(bridge, "getTcpServerIsRunning")), false);
  }
}

TEST(KestiHttpServerTest, TeardownStopsTheServer) {
  const int port = freeLoopbackPort();
  {
    Bridge bridge;
    EXPECT_EQ(resolvedValue(call(bridge, "startTCPServerWithIPAddress", {"127.0.0.1", port})), true);
    EXPECT_EQ(request(port, "/list").status, 501);
  }
  // A connection that still succeeds is closed and tried again; the refusal, seen as an exception,
  // is what ends the wait.
  EXPECT_TRUE(waitUntil([&] {
    try {
      ::close(connectLoopback(port));
      return false;
    } catch (const std::runtime_error&) {
      return true;
    }
  }));
}

// A connection that has had one answer ("/list" before any load: 501) and stays open idle,
// as the library keeps it alive.
int idleKeepAliveConnection(int port) {
  const int idle = connectLoopback(port);
  // HTTP/1.1 keeps a connection open unless one side asks to close it, and this request does not
  // ask.
  sendAll(idle, "GET /list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  std::string answer;
  char buffer[512];
  // The answer may come in pieces, so everything received so far is parsed again after each read.
  while (parseResponse(answer).body != errorPage(501)) {
    const ssize_t n = ::recv(idle, buffer, sizeof buffer, 0);
    // Zero means the peer closed and a negative result is an error; without the throw the loop
    // would never end.
    if (n <= 0) throw std::runtime_error("the connection ended before its answer");
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  // The caller owns the descriptor and closes it.
  return idle;
}

// The old loop waits for idle keep-alive connections before it ends; a start meanwhile must
// not share the library server with it.
TEST(KestiHttpServerInnerTest, AStartWhileTheOldLoopEndsWaitsForIt) {
  auto server = std::make_shared<httpserver::KestiHttpServerInner>();
  const int port = freeLoopbackPort();
  StartReport first;
  server->startServerWithIPAddress("127.0.0.1", port, first.block());
  ASSERT_TRUE(first.wait().success);

  const int idle = idleKeepAliveConnection(port);
  char buffer[512];

  EXPECT_TRUE(server->stopServer());
  StartReport second;
  // The same port on purpose: the second start succeeds only if the old loop gives the port up
  // first.
  server->startServerWithIPAddress("127.0.0.1", port, second.block());
  EXPECT_TRUE(second.wait().success);
  // The old loop has ended once the server dropped the idle connection.
  pollfd waiting{idle, POLLIN, 0};
  // Readable with zero bytes means an orderly close by the server; the ten seconds only bound the
  // wait.
  ASSERT_EQ(::poll(&waiting, 1, 10000), 1);
  EXPECT_EQ(::recv(idle, buffer, sizeof buffer, 0), 0);
  ::close(idle);
  // The old loop's end must not clear the running state that now belongs to the new one.
  EXPECT_TRUE(server->isRunning());
  EXPECT_EQ(request(port, "/list").status, 501);
  EXPECT_EQ(first.reports(), 1);
  EXPECT_EQ(second.reports(), 1);

  EXPECT_TRUE(server->stopServer());
  EXPECT_TRUE(waitUntil([&] { return !server->isRunning(); }));
}

// Handlers use the object, so its end must come after the end of its loop and workers.
TEST(KestiHttpServerInnerTest, DestroyingARunningServerEndsItsLoopFirst) {
  auto server = std::make_unique<httpserver::KestiHttpServerInner>();
  const int port = freeLoopbackPort();
  StartReport report;
  server->startServerWithIPAddress("127.0.0.1", port, report.block());
  ASSERT_TRUE(report.wait().success);
  const int idle = idleKeepAliveConnection(port);
  char buffer[512];

  // The destructor has to block until the loop is gone, so the next connection is refused at once,
  // without polling. The later non-blocking read would give -1, not 0, if the idle connection were
  // still open.
  server.reset();
  EXPECT_THROW(connectLoopback(port), std::runtime_error);
  // The worker that kept the connection alive has closed it already.
  EXPECT_EQ(::recv(idle, buffer, sizeof buffer, MSG_DONTWAIT), 0);
  ::close(idle);
}

TEST(KestiHttpServerInnerTest, QuickSuccessiveStartsEachReportOnceAndTheLastOneServes) {
  auto server = std::make_shared<httpserver::KestiHttpServerInner>();
  std::vector<int> ports;
  // Held by pointer so that each report keeps its address while the vector grows.
  std::vector<std::unique_ptr<StartReport>> reports;
  for (int i = 0; i < 4; ++i) {
    ports.push_back(freeLoopbackPort());
    reports.push_back(std::make_unique<StartReport>());
    server->startServerWithIPAddress("127.0.0.1", ports.back(), reports.back()->block());
  }
  EXPECT_TRUE(reports.back()->wait().success);
  for (auto& report : reports) {
    const StartOutcome outcome = report->wait();
    // An earlier start may have served briefly or been overtaken; either outcome is accepted, but
    // a failure must carry this message.
    if (!outcome.success) {
      EXPECT_EQ(outcome.message, "Start TCP Server Faild");
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  for (auto& report : reports) EXPECT_EQ(report->reports(), 1);
  EXPECT_EQ(request(ports.back(), "/list").status, 501);
  // Stops before the last port: with four starts, ports 0 to 2 must refuse and port 3 serves.
  for (std::size_t i = 0; i + 1 < ports.size(); ++i) EXPECT_THROW(connectLoopback(ports[i]), std::runtime_error);

  EXPECT_TRUE(server->stopServer());
  EXPECT_TRUE(waitUntil([&] { return !server->isRunning(); }));
}

}  // namespace
}  // namespace corvanto::testing
