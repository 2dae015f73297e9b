/*
 * Exercises KestiUDPSocket on real descriptors: opening, refused and failed starts, closing,
 * teardown, and delivery of datagrams across a veth pair. Outcomes gathers what a call passes to
 * its completion block, and the tests read it straight after the call, so the blocks have to run
 * before the call returns. Sockets are compared by the kernel's identity text where a reused
 * descriptor number could mislead. The delivery tests need network namespaces and are skipped
 * without them.
 */
#include "modules/httpserver/KestiUDPSocket.h"

#include "FullDescriptorTable.h"
#include "NetworkNamespaces.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <optional>

namespace corvanto::httpserver {
namespace {

using ::testing::Contains;
using ::testing::Not;

struct Outcome {
  bool success;
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<foundation::Error> error;
};

// Collects every outcome an operation reports.
struct Outcomes {
  // Kept in the order of arrival; a send adds one entry per address, so an index here matches an
  // index in the address list.
  std::vector<Outcome> all;
  // The block captures this object by pointer, so it must stay in place for as long as the block
  // can be called.
  HandleResultBlock block() {
    return [this](bool success, std::optional<std::string> code, std::optional<std::string> message,
                  std::optional<foundation::Error> error) {
      all.push_back({success, std::move(code), std::move(message), std::move(error)});
    };
  }
};

void expectSuccess(const Outcome& outcome) {
  EXPECT_TRUE(outcome.success);
  EXPECT_FALSE(outcome.code || outcome.message || outcome.error);
}

// The code arrives twice, as decimal text and inside the error: for -30 the text is "-30" and the
// error holds the number -30.
void expectFailure(const Outcome& outcome, int code, const std::string& message) {
  EXPECT_FALSE(outcome.success);
  EXPECT_EQ(outcome.code, std::to_string(code));
  EXPECT_EQ(outcome.message, message);
  EXPECT_EQ(outcome.error, (foundation::Error{"com.kesti.corvanto.httpserver", code}));
}

// Reading the descriptor flags changes nothing and fails for a closed number. It shows that the
// number is in use, not which socket is behind it.
bool isOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

TEST(KestiUDPSocketTest, StartsWithNoSocketAndSendingWithoutOneFails) {
  KestiUDPSocket socket;
  EXPECT_EQ(socket.getSocketUDPNum(), -1);
  EXPECT_FALSE(socket.getSocketUDPIsRunning());

  Outcomes outcomes;
  socket.sendBroadcastWith({"127.0.0.1"}, "hello", outcomes.block());
  ASSERT_EQ(outcomes.all.size(), 1u);
  expectFailure(outcomes.all[0], -30, "sendBroadcast content: hello failed");
}

TEST(KestiUDPSocketTest, StartOpensABroadcastSocket) {
  KestiUDPSocket socket;
  Outcomes outcomes;
  socket.startUDPBroadcastSocketWithPortNum(9, outcomes.block());
  ASSERT_EQ(outcomes.all.size(), 1u);
  expectSuccess(outcomes.all[0]);
  const int descriptor = socket.getSocketUDPNum();
  ASSERT_GT(descriptor, 0);
  EXPECT_TRUE(socket.getSocketUDPIsRunning());

  int broadcast = 0;
  int type = 0;
  socklen_t length = sizeof broadcast;
  ASSERT_EQ(::getsockopt(descriptor, SOL_SOCKET, SO_BROADCAST, &broadcast, &length), 0);
  // getsockopt writes the size it used back into length, so it is set again before the second
  // query.
  length = sizeof type;
  ASSERT_EQ(::getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length), 0);
  EXPECT_EQ(broadcast, 1);
  EXPECT_EQ(type, SOCK_DGRAM);
}

TEST(KestiUDPSocketTest, IllegalPortIsRefusedAndAnOpenSocketStaysOpen) {
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(4000, nullptr);
  const int descriptor = socket.getSocketUDPNum();
  // Taken before the refused starts: an equal number alone would not reveal that the socket had
  // been closed and another opened in its place.
  const std::string identity = testing::socketIdentity(descriptor);

  // Zero, an ordinary negative number and the smallest int are all refused. Large values are a
  // different matter: 65536 + 8 is accepted in a later test.
  for (const int port : {0, -5, INT_MIN}) {
    Outcomes outcomes;
    socket.startUDPBroadcastSocketWithPortNum(port, outcomes.block());
    ASSERT_EQ(outcomes.all.size(), 1u);
    expectFailure(outcomes.all[0], -10, "startUDPBroadcast with illegal port number: " + std::to_string(port));
  }
  EXPECT_EQ(socket.getSocketUDPNum(), descriptor);
  EXPECT_TRUE(socket.getSocketUDPIsRunning());
  EXPECT_EQ(testing::socketIdentity(descriptor), identity);
}

TEST(KestiUDPSocketTest, StartingTwiceClosesTheFirstSocket) {
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(4000, nullptr);
  const std::string first = testing::socketIdentity(socket.getSocketUDPNum());
  // socketIdentity gives an empty text when it fails. Without this check a failed first start
  // would let the comparisons below pass without proving anything.
  ASSERT_FALSE(first.empty());

  Outcomes outcomes;
  socket.startUDPBroadcastSocketWithPortNum(4001, outcomes.block());
  ASSERT_EQ(outcomes.all.size(), 1u);
  expectSuccess(outcomes.all[0]);
  // The number may be reused; the socket behind it is new.
  const std::string second = testing::socketIdentity(socket.getSocketUDPNum());
  EXPECT_NE(second, first);
  EXPECT_THAT(testing::openSocketIdentities(), Not(Contains(first)));
  EXPECT_THAT(testing::openSocketIdentities(), Contains(second));
}

TEST(KestiUDPSocketTest, SocketThatCannotBeCreatedReportsMinus12) {
  KestiUDPSocket socket;
  // Held in an optional so that it can end early: the start and the descriptor read happen while
  // it is in place, the checks only after the reset.
  auto full = std::make_optional<testing::FullDescriptorTable>();
  Outcomes outcomes;
  socket.startUDPBroadcastSocketWithPortNum(4000, outcomes.block());
  const int descriptorAfter = socket.getSocketUDPNum();
  full.reset();

  ASSERT_EQ(outcomes.all.size(), 1u);
  expectFailure(outcomes.all[0], -12, "initialize UDP socket failed");
  EXPECT_EQ(descriptorAfter, -1);
  EXPECT_FALSE(socket.getSocketUDPIsRunning());
}

TEST(KestiUDPSocketTest, CloseFailures) {
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(4000, nullptr);
  const int descriptor = socket.getSocketUDPNum();
  struct Case {
    int number;
    int code;
    std::string message;
  };
  // None of these is the object's current socket. -1 is also what getSocketUDPNum returns when
  // there is no socket, but passing it is still a failure and not a silent success.
  const std::vector<Case> cases = {
      {0, -20, "closeUDPBroadcastSocket failed with no exist socket: 0"},
      {-1, -20, "closeUDPBroadcastSocket failed with no exist socket: -1"},
      {INT_MAX, -20, "closeUDPBroadcastSocket failed with no exist socket: 2147483647"},
  };
  for (const auto& testCase : cases) {
    Outcomes outcomes;
    socket.colseSocketUDP(testCase.number, outcomes.block());
    ASSERT_EQ(outcomes.all.size(), 1u);
    expectFailure(outcomes.all[0], testCase.code, testCase.message);
    // Without a completion a failure is silent.
    socket.colseSocketUDP(testCase.number, nullptr);
  }
  // Six refused closes, three with a block and three without, must leave the object's state and
  // its descriptor as they were.
  EXPECT_EQ(socket.getSocketUDPNum(), descriptor);
  EXPECT_TRUE(socket.getSocketUDPIsRunning());
  EXPECT_TRUE(isOpen(descriptor));
}

TEST(KestiUDPSocketTest, ClosingTheCurrentSocketResetsTheState) {
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(4000, nullptr);
  const int descriptor = socket.getSocketUDPNum();
  // Read while the socket is open, because the link it comes from disappears with the descriptor.
  const std::string identity = testing::socketIdentity(descriptor);

  Outcomes outcomes;
  socket.colseSocketUDP(descriptor, outcomes.block());
  ASSERT_EQ(outcomes.all.size(), 1u);
  expectSuccess(outcomes.all[0]);
  EXPECT_EQ(socket.getSocketUDPNum(), -1);
  EXPECT_FALSE(socket.getSocketUDPIsRunning());
  EXPECT_THAT(testing::openSocketIdentities(), Not(Contains(identity)));
}

// A number that is not this object's socket closes nothing: not another socket of the process,
// not its own.
TEST(KestiUDPSocketTest, AnotherDescriptorIsNeverClosed) {
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(4000, nullptr);
  const int descriptor = socket.getSocketUDPNum();
  // This is a real open socket, so the refusal below cannot come from the number being invalid;
  // only its not being the object's own is left as a reason.
  const int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GT(other, 0);

  Outcomes outcomes;
  socket.colseSocketUDP(other, outcomes.block());
  ASSERT_EQ(outcomes.all.size(), 1u);
  expectFailure(outcomes.all[0], -20, "closeUDPBroadcastSocket failed with no exist socket: " + std::to_string(other));
  EXPECT_TRUE(isOpen(other));
  EXPECT_EQ(socket.getSocketUDPNum(), descriptor);
  EXPECT_TRUE(socket.getSocketUDPIsRunning());
  EXPECT_TRUE(isOpen(descriptor));
  ::close(other);
}

TEST(KestiUDPSocketTest, TeardownClosesTheCurrentSocket) {
  // Declared outside the inner scope so that it survives the KestiUDPSocket and can be looked up
  // after the destructor has run.
  std::string identity;
  {
    KestiUDPSocket socket;
    socket.startUDPBroadcastSocketWithPortNum(4000, nullptr);
    identity = testing::socketIdentity(socket.getSocketUDPNum());
    // Proves that the identity is listed while the object lives; otherwise its absence afterwards
    // would mean nothing.
    ASSERT_THAT(testing::openSocketIdentities(), Contains(identity));
  }
  EXPECT_THAT(testing::openSocketIdentities(), Not(Contains(identity)));
}

// Sends from the first namespace of a veth pair and receives on the second.
class KestiUDPSocketBroadcastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    namespaces_ = testing::VethNamespaces::create(whyNot);
    if (!namespaces_) GTEST_SKIP() << "skipped: " << whyNot;
    ASSERT_TRUE(testing::runIp({"-n", namespaces_->local(), "addr", "add", "10.0.0.7/8", "brd", "+", "dev", "en0"}));
    ASSERT_TRUE(testing::runIp({"-n", namespaces_->peer(), "addr", "add", "10.0.0.8/8", "brd", "+", "dev", "peer0"}));
    // The test thread stays inside for the whole test, so a socket it opens belongs to the sending
    // namespace.
    inside_.emplace(namespaces_->local());
  }
  // Brings the thread back before namespaces_ deletes the namespace. After a skip inside_ is empty
  // and the reset does nothing.
  void TearDown() override { inside_.reset(); }

  std::unique_ptr<testing::VethNamespaces> namespaces_;
  std::optional<testing::ScopedNetworkNamespace> inside_;
};

TEST_F(KestiUDPSocketBroadcastTest, DatagramCarriesTheContentUpToTheFirstZeroByteToTheLow16BitsOfThePort) {
  // Bound before the send, so that the datagram waits in its queue until receive is called.
  testing::DatagramReceiver receiver(namespaces_->peer(), 8);
  KestiUDPSocket socket;
  Outcomes outcomes;
  // 65544 is 0x10008; its low 16 bits are 8, the port on which the receiver listens.
  socket.startUDPBroadcastSocketWithPortNum(65536 + 8, outcomes.block());
  // The explicit length 13 keeps the zero byte in the string: 8 letters, the zero, then 4 letters.
  // Only the first 8 bytes are expected to arrive.
  socket.sendBroadcastWith({"10.255.255.255"}, std::string("corvanto\0tail", 13), outcomes.block());

  ASSERT_EQ(outcomes.all.size(), 2u);
  expectSuccess(outcomes.all[0]);
  expectSuccess(outcomes.all[1]);
  const auto datagram = receiver.receive();
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(datagram->payload, "corvanto");
  EXPECT_EQ(datagram->destination, "10.255.255.255");
}

TEST_F(KestiUDPSocketBroadcastTest, EachAddressIsSentToInOrderAndAFailureDoesNotStopTheRest) {
  testing::DatagramReceiver receiver(namespaces_->peer(), 5555);
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(5555, nullptr);
  Outcomes outcomes;
  // Without a default route the limited broadcast that a letters-only text stands for is unreachable.
  socket.sendBroadcastWith({"10.255.255.255", "nowhere", "10.0.0.8"}, "hi", outcomes.block());

  ASSERT_EQ(outcomes.all.size(), 3u);
  expectSuccess(outcomes.all[0]);
  expectFailure(outcomes.all[1], -30, "sendBroadcast content: hi failed");
  expectSuccess(outcomes.all[2]);
  const auto first = receiver.receive();
  const auto second = receiver.receive();
  // Two datagrams are expected, not three, since the middle address failed. Their order must
  // follow the address list.
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->destination, "10.255.255.255");
  EXPECT_EQ(second->destination, "10.0.0.8");
  EXPECT_EQ(first->payload + second->payload, "hihi");
}

TEST_F(KestiUDPSocketBroadcastTest, LettersOnlyAddressGoesToTheLimitedBroadcast) {
  ASSERT_TRUE(testing::runIp({"-n", namespaces_->local(), "route", "add", "default", "dev", "en0"}));
  testing::DatagramReceiver receiver(namespaces_->peer(), 5556);
  KestiUDPSocket socket;
  socket.startUDPBroadcastSocketWithPortNum(5556, nullptr);
  Outcomes outcomes;
  socket.sendBroadcastWith({"broadcast"}, "announce", outcomes.block());

  ASSERT_EQ(outcomes.all.size(), 1u);
  expectSuccess(outcomes.all[0]);
  const auto datagram = receiver.receive();
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(datagram->destination, "255.255.255.255");
  EXPECT_EQ(datagram->payload, "announce");
}

}  // namespace
}  // namespace corvanto::httpserver
