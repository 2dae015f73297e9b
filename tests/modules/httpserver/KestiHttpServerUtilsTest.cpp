/*
 * Checks which IPv4 broadcast addresses getbroadcastAddresses reports by running it inside a fresh
 * network namespace, so the host's own interfaces cannot influence the list. The fixture builds a
 * veth pair for each test, the test configures devices there with the ip command, and
 * addressesInside moves the calling thread in just long enough to take the list. Where the
 * namespaces cannot be made, the tests are skipped, not failed.
 */
#include "modules/httpserver/KestiHttpServerUtils.h"

#include "NetworkNamespaces.h"

#include <gtest/gtest.h>

namespace corvanto::httpserver {
namespace {

using testing::runIp;

class KestiHttpServerUtilsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    namespaces_ = testing::VethNamespaces::create(whyNot);
    if (!namespaces_) GTEST_SKIP() << "skipped: " << whyNot;
  }

  void addAddress(const std::string& device, const std::string& address) {
    ASSERT_TRUE(runIp({"-n", namespaces_->local(), "addr", "add", address, "brd", "+", "dev", device}));
  }

  std::optional<std::vector<std::string>> addressesInside() {
    // The guard lives until the list has been built, then puts the thread back.
    testing::ScopedNetworkNamespace inside(namespaces_->local());
    return KestiHttpServerUtils::getbroadcastAddresses();
  }

  std::unique_ptr<testing::VethNamespaces> namespaces_;
};

TEST_F(KestiHttpServerUtilsTest, BroadcastAddressOfEachIPv4AddressInTheSystemsOrder) {
  struct Case {
    std::vector<std::string> addresses;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{"10.0.0.7/8"}, {"10.255.255.255"}},
      {{"192.168.1.20/24"}, {"192.168.1.255"}},
      {{"10.0.0.7/32"}, {"10.0.0.7"}},
      {{"10.0.0.7/8", "192.168.1.20/24"}, {"10.255.255.255", "192.168.1.255"}},
      // Same broadcast address twice: no de-duplication.
      {{"10.0.0.7/8", "10.0.0.9/8"}, {"10.255.255.255", "10.255.255.255"}},
  };
  for (const auto& testCase : cases) {
    // All cases share one namespace, so addresses of the previous case have to go first.
    ASSERT_TRUE(runIp({"-n", namespaces_->local(), "addr", "flush", "dev", "en0"}));
    for (const auto& address : testCase.addresses) addAddress("en0", address);
    const auto found = addressesInside();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, testCase.expected) << "en0 holding " << ::testing::PrintToString(testCase.addresses);
  }
}

TEST_F(KestiHttpServerUtilsTest, LoopbackDownAndNonBroadcastInterfacesAreLeftOutButEn1QualifiesByName) {
  const auto& ns = namespaces_->local();
  ASSERT_TRUE(runIp({"-n", ns, "link", "set", "lo", "up"}));
  // A second veth pair inside the namespace: eth1 up, its peer en1 left down.
  ASSERT_TRUE(runIp({"-n", ns, "link", "add", "eth1", "type", "veth", "peer", "name", "en1"}));
  ASSERT_TRUE(runIp({"-n", ns, "link", "set", "eth1", "up"}));
  // A point-to-point tunnel device has no broadcast.
  ASSERT_TRUE(runIp({"-n", ns, "tuntap", "add", "dev", "tun9", "mode", "tun"}));
  ASSERT_TRUE(runIp({"-n", ns, "link", "set", "tun9", "up"}));
  // eth2 stays down just like en1, yet only en1 is expected in the list, so the two together show
  // that the name makes the difference.
  ASSERT_TRUE(runIp({"-n", ns, "link", "add", "eth2", "type", "veth", "peer", "name", "eth3"}));
  addAddress("eth1", "172.20.1.1/16");
  addAddress("en1", "192.168.7.1/24");
  addAddress("tun9", "172.22.1.1/16");
  addAddress("eth2", "172.23.1.1/16");
  addAddress("en0", "10.0.0.7/8");

  const auto found = addressesInside();
  ASSERT_TRUE(found.has_value());
  // The system lists by interface index: en0, then en1 (a veth peer is registered before its
  // partner), then eth1.
  EXPECT_EQ(*found, (std::vector<std::string>{"10.255.255.255", "192.168.7.255", "172.20.255.255"}));
}

// SetUp brings en0 up without an IPv4 address. The answer must be an empty list, which is distinct
// from no value.
TEST_F(KestiHttpServerUtilsTest, NoQualifyingAddressGivesAnEmptyList) {
  const auto found = addressesInside();
  ASSERT_TRUE(found.has_value());
  EXPECT_TRUE(found->empty());
}

}  // namespace
}  // namespace corvanto::httpserver
