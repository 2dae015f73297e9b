/*
 * Calls the module's UDP broadcast methods through host::Bridge and checks how each call settles,
 * with a value or with a rejection. The first tests need only a bridge; they follow the module's
 * single current socket both by descriptor number and by socket identity, because a closed number
 * can be handed out again. The broadcast tests send real datagrams from one network namespace to
 * another and read them at the peer, and are skipped when the namespaces cannot be made. There the
 * receiver has to exist before the send, since a datagram that finds no bound port is lost.
 */
#include "FullDescriptorTable.h"
#include "NetworkNamespaces.h"

#include "modules/httpserver/KestiHttpServerErrors.h"
#include "tests/support/BridgeCall.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace corvanto::testing {
namespace {

using foundation::Value;
using ::testing::Contains;
using ::testing::Not;

host::Settlement call(host::Bridge& bridge, const std::string& method, host::Arguments arguments = {}) {
  return callAndWait(bridge, "KestiHttpServer", method, std::move(arguments));
}

// The code is checked twice: as decimal text in the rejection, "-30" for -30, and as a number
// beside the domain in the error it carries.
void expectRejection(const host::Settlement& settlement, int code, const std::string& message) {
  const auto& rejected = rejection(settlement);
  EXPECT_EQ(rejected.code, std::to_string(code));
  EXPECT_EQ(rejected.message, message);
  EXPECT_EQ(rejected.error, (foundation::Error{httpserver::kMediaServiceErrorDomain, code}));
}

// Follows one module through no socket, a started one, refused starts, a replacement and a close;
// -1 is the number reported while there is no socket.
TEST(KestiHttpServerDiscoveryTest, StartAndCloseThroughTheScriptMethods) {
  host::Bridge bridge;
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPNum")), -1);
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPIsRunning")), false);
  expectRejection(call(bridge, "sendBroadcast", {Value::array({"127.0.0.1"}), "hello"}), -30,
                  "sendBroadcast content: hello failed");

  const Value first = resolvedValue(call(bridge, "startUDPBroadcastSocket", {4000}));
  ASSERT_TRUE(first.is_number_integer());
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPNum")), first);
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPIsRunning")), true);
  const std::string firstSocket = socketIdentity(first.get<int>());

  // The fraction is cut off before the port is judged, so 0.9 counts as 0 and is refused, and the
  // message shows the cut number.
  for (const auto& [port, shown] : std::vector<std::pair<double, std::string>>{{0, "0"}, {-3, "-3"}, {0.9, "0"}}) {
    expectRejection(call(bridge, "startUDPBroadcastSocket", {port}), -10,
                    "startUDPBroadcast with illegal port number: " + shown);
  }
  EXPECT_EQ(socketIdentity(first.get<int>()), firstSocket) << "a refused start leaves the socket open";

  // A start while a socket is open replaces it. The old socket is looked for by identity, because
  // the new one may have received the same descriptor number.
  const Value second = resolvedValue(call(bridge, "startUDPBroadcastSocket", {4001.6}));
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPNum")), second);
  EXPECT_THAT(openSocketIdentities(), Not(Contains(firstSocket)));

  // Only the number of the current socket can be closed; other numbers are rejected and leave it
  // open, as the successful close below shows.
  expectRejection(call(bridge, "closeSocketUDP", {0}), -20, "closeUDPBroadcastSocket failed with no exist socket: 0");
  expectRejection(call(bridge, "closeSocketUDP", {2147483647}), -20,
                  "closeUDPBroadcastSocket failed with no exist socket: 2147483647");
  EXPECT_EQ(resolvedValue(call(bridge, "closeSocketUDP", {second})), true);
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPNum")), -1);
  EXPECT_EQ(resolvedValue(call(bridge, "getSocketUDPIsRunning")), false);
}

TEST(KestiHttpServerDiscoveryTest, NoDescriptorLeftMeansMinus12AndNoAddressList) {
  host::Bridge bridge;
  auto full = std::make_optional<testing::FullDescriptorTable>();
  const auto start = call(bridge, "startUDPBroadcastSocket", {4000});
  // getifaddrs needs a netlink socket of its own.
  const auto addresses = call(bridge, "getSocketUDPBroadcastAddresses");
  // The failed start must leave no half-made socket behind, so the number is asked for while the
  // table is still full.
  const auto number = call(bridge, "getSocketUDPNum");
  // Descriptors are given back before the checks, so that a failing check can still open what it
  // needs to report.
  full.reset();

  expectRejection(start, -12, "initialize UDP socket failed");
  EXPECT_EQ(resolvedValue(addresses), nullptr);
  EXPECT_EQ(resolvedValue(number), -1);
}

// The identity is noted while the socket is open; after the bridge is gone the bare number would
// prove nothing.
TEST(KestiHttpServerDiscoveryTest, TeardownClosesTheCurrentSocket) {
  std::string identity;
  {
    host::Bridge bridge;
    const Value number = resolvedValue(call(bridge, "startUDPBroadcastSocket", {4000}));
    identity = socketIdentity(number.get<int>());
    ASSERT_THAT(openSocketIdentities(), Contains(identity));
  }
  EXPECT_THAT(openSocketIdentities(), Not(Contains(identity)));
}

// The module runs inside the first namespace of a veth pair: en0 10.0.0.7/8 there, the
// listening peer at 10.0.0.8/8 in the second.
class KestiHttpServerBroadcastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    namespaces_ = VethNamespaces::create(whyNot);
    if (!namespaces_) GTEST_SKIP() << "skipped: " << whyNot;
    ASSERT_TRUE(runIp({"-n", namespaces_->local(), "addr", "add", "10.0.0.7/8", "brd", "+", "dev", "en0"}));
    ASSERT_TRUE(runIp({"-n", namespaces_->peer(), "addr", "add", "10.0.0.8/8", "brd", "+", "dev", "peer0"}));
    // The module's queue is started by this thread, so it lives in the namespace too.
    inside_.emplace(namespaces_->local());
    bridge_ = std::make_unique<host::Bridge>();
  }
  // Undoes SetUp backwards: the bridge ends while this thread is still in the namespace, then the
  // thread leaves it. After a skip both members are empty and the resets do nothing.
  void TearDown() override {
    bridge_.reset();
    inside_.reset();
  }

  std::unique_ptr<VethNamespaces> namespaces_;
  std::optional<ScopedNetworkNamespace> inside_;
  std::unique_ptr<host::Bridge> bridge_;
};

TEST_F(KestiHttpServerBroadcastTest, AnnouncesOnTheBroadcastAddressOfEn0) {
  const Value addresses = resolvedValue(call(*bridge_, "getSocketUDPBroadcastAddresses"));
  ASSERT_EQ(addresses, Value::array({"10.255.255.255"}));

  DatagramReceiver receiver(namespaces_->peer(), 8);
  // The port is cut to 16 bits: 65536 + 8 is sent from as 8, where the receiver listens.
  ASSERT_TRUE(resolvedValue(call(*bridge_, "startUDPBroadcastSocket", {65536 + 8})).is_number_integer());
  // The text has 18 bytes with a NUL after the first 13; the datagram must end before that NUL.
  EXPECT_EQ(resolvedValue(call(*bridge_, "sendBroadcast", {addresses, std::string("corvanto:8080\0rest", 18)})), true);
  const auto datagram = receiver.receive();
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(datagram->payload, "corvanto:8080");
  EXPECT_EQ(datagram->destination, "10.255.255.255");
}

// The result follows the first address alone: "a" resolves although its second address fails,
// while "b" and "c" reject although their second address is reached.
TEST_F(KestiHttpServerBroadcastTest, TheFirstAddressSettlesAndEveryAddressIsTried) {
  DatagramReceiver receiver(namespaces_->peer(), 5000);
  resolvedValue(call(*bridge_, "startUDPBroadcastSocket", {5000}));
  // Without a default route the limited broadcast of a letters-only text is unreachable.
  EXPECT_EQ(resolvedValue(call(*bridge_, "sendBroadcast", {Value::array({"10.255.255.255", "nowhere"}), "a"})), true);
  expectRejection(call(*bridge_, "sendBroadcast", {Value::array({"nowhere", "10.0.0.8"}), "b"}), -30,
                  "sendBroadcast content: b failed");
  expectRejection(call(*bridge_, "sendBroadcast", {Value::array({7, "10.0.0.8"}), "c"}), -30,
                  "sendBroadcast content: c failed");
  // Reads until 500 ms pass in silence. "abc" shows that each text reached the peer exactly once
  // and in order, including the two whose calls were rejected.
  std::string received;
  while (const auto datagram = receiver.receive(std::chrono::milliseconds(500))) received += datagram->payload;
  EXPECT_EQ(received, "abc");
}

// With an empty list there is no first address to fail, so the call resolves true; null content
// rejects even with a good address. Neither may put a datagram on the wire.
TEST_F(KestiHttpServerBroadcastTest, NoAddressResolvesTrueAndNoContentRejects) {
  DatagramReceiver receiver(namespaces_->peer(), 5001);
  resolvedValue(call(*bridge_, "startUDPBroadcastSocket", {5001}));
  EXPECT_EQ(resolvedValue(call(*bridge_, "sendBroadcast", {Value::array(), "x"})), true);
  expectRejection(call(*bridge_, "sendBroadcast", {Value::array({"10.255.255.255"}), nullptr}), -30,
                  "sendBroadcast content: (null) failed");
  EXPECT_FALSE(receiver.receive(std::chrono::milliseconds(300)).has_value());
}

TEST_F(KestiHttpServerBroadcastTest, LettersOnlyAddressGoesToTheLimitedBroadcast) {
  ASSERT_TRUE(runIp({"-n", namespaces_->local(), "route", "add", "default", "dev", "en0"}));
  DatagramReceiver receiver(namespaces_->peer(), 5002);
  resolvedValue(call(*bridge_, "startUDPBroadcastSocket", {5002}));
  EXPECT_EQ(resolvedValue(call(*bridge_, "sendBroadcast", {Value::array({"corvanto"}), "hi"})), true);
  const auto datagram = receiver.receive();
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(datagram->destination, "255.255.255.255");
}

}  // namespace
}  // namespace corvanto::testing
