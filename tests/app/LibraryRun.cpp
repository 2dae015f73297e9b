/*
 * Supplies what tests of the whole application share: a sample clip, the command line, waiting for
 * the server and stopping it, HTTP requests through curl, and network namespaces. A test typically
 * copies clips, starts the application, takes the port from waitUntilServing() and hands it to
 * get() or list(). The namespace classes build their network in the constructor and delete it in
 * the destructor; a failed step is only recorded in ok_, and their helpers prefix a command so
 * that it runs inside.
 */
#include "LibraryRun.h"

#include "tests/support/SampleVideo.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <stdexcept>

namespace corvanto::testing {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The static makes the clip at most once in a process, and the file on disk serves later runs. If
// ffmpeg fails the exception leaves the static unset, so the next call tries again.
const std::string& fixtureVideo() {
  static const std::string path = [] {
    const std::string target = std::string(CORVANTO_TEST_FIXTURES) + "/clip.mp4";
    if (!fs::exists(target)) {
      fs::create_directories(CORVANTO_TEST_FIXTURES);
      // Written under another name and renamed when complete, so an interrupted run leaves no half
      // clip under the final name. The name still ends in .mp4, from which ffmpeg chooses the
      // container.
      const std::string partial = target + ".partial.mp4";
      const auto made = makeSampleVideo(
          partial, {.seconds = 2,
                    .encoding = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5", "-movflags", "+faststart"}});
      if (made.status != 0) throw std::runtime_error("ffmpeg failed: " + made.err);
      fs::rename(partial, target);
    }
    return target;
  }();
  return path;
}

void copyVideo(const fs::path& to) {
  fs::create_directories(to.parent_path());
  fs::copy_file(fixtureVideo(), to, fs::copy_options::overwrite_existing);
}

std::vector<std::string> corvantoArguments(std::vector<std::string> scriptArguments) {
  std::vector<std::string> argv = {CORVANTO_EXECUTABLE, "--headless", "--"};
  argv.insert(argv.end(), scriptArguments.begin(), scriptArguments.end());
  return argv;
}

// Returns the port the application printed, or 0 after recording a failure. A wrong number of
// videos also fails the test, but the port is still returned.
int waitUntilServing(Subprocess& corvanto, int videos) {
  static const std::regex serving("Serving (\\d+) videos on port (\\d+)");
  std::smatch match;
  const bool served = corvanto.waitUntil(
      [&](const std::string& out, const std::string&) { return std::regex_search(out, match, serving); }, 180s);
  if (!served) {
    ADD_FAILURE() << "not serving; out:\n" << corvanto.out() << "err:\n" << corvanto.err();
    return 0;
  }
  EXPECT_EQ(std::stoi(match[1]), videos) << corvanto.err();
  return std::stoi(match[2]);
}

void stopCleanly(Subprocess& corvanto) {
  corvanto.sendSignal(SIGTERM);
  const auto ended = corvanto.wait(30s);
  EXPECT_EQ(ended.status, 0) << ended.err;
}

// curl appends a newline and the status to the body: "[]" with status 200 arrives as "[]\n200".
// Splitting at the last newline keeps those inside the body. -g stops curl from expanding brackets
// and braces in the path. Without a connection curl writes 000, which becomes status 0.
Response get(int port, const std::string& path, std::vector<std::string> options) {
  std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-g", "-w", "\n%{http_code}"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("http://127.0.0.1:" + std::to_string(port) + path);
  const auto result = runProcess(argv, {}, 60s);
  const auto newline = result.out.rfind('\n');
  if (newline == std::string::npos) return {};
  return {std::atoi(result.out.c_str() + newline + 1), result.out.substr(0, newline)};
}

json list(int port) {
  const Response response = get(port, "/list");
  EXPECT_EQ(response.status, 200);
  // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
  return json::parse(response.body, nullptr, false);
}

std::vector<std::string> titles(const json& record) {
  std::vector<std::string> names;
  for (const auto& item : record["items"]) names.push_back(item["title"]);
  return names;
}

int countOf(const std::string& text, const std::string& needle) {
  int count = 0;
  // Moves on by one character, so overlapping matches count: "aa" occurs twice in "aaa".
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

namespace {

bool ip(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "/usr/sbin/ip");
  return runProcess(arguments).status == 0;
}

}  // namespace

TestNamespace::TestNamespace(std::string name, const std::string& firstAddress, const std::string& secondAddress)
    : name_(std::move(name)) {
  // Removes what an interrupted run may have left under this name. Usually there is nothing, so
  // the result is ignored.
  ip({"netns", "del", name_});
  // Both ends of the veth pair stay in this one namespace, each with its own address. The chain
  // stops at the first failure and leaves ok_ false.
  ok_ = ip({"netns", "add", name_}) && ip({"-n", name_, "link", "set", "lo", "up"}) &&
        ip({"-n", name_, "link", "add", "veth0", "type", "veth", "peer", "name", "veth1"}) &&
        ip({"-n", name_, "addr", "add", firstAddress + "/24", "dev", "veth0"}) &&
        ip({"-n", name_, "addr", "add", secondAddress + "/24", "dev", "veth1"}) &&
        ip({"-n", name_, "link", "set", "veth0", "up"}) && ip({"-n", name_, "link", "set", "veth1", "up"});
}

TestNamespace::~TestNamespace() { ip({"netns", "del", name_}); }

std::vector<std::string> TestNamespace::inside(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), {"/usr/sbin/ip", "netns", "exec", name_});
  return argv;
}

NamespacePair::NamespacePair(const std::string& name, std::string serverAddress, std::string clientAddress)
    : server_(name + "-srv"), client_(name + "-cli"), serverAddress_(std::move(serverAddress)) {
  for (const auto& space : {server_, client_}) ip({"netns", "del", space});
  // An address still in duplicate detection cannot be bound, and some clients (VLC's libupnp)
  // give up at once: the pair's addresses are usable from the start.
  auto withoutDuplicateDetection = [](const std::string& space) {
    return runProcess({"/usr/sbin/ip", "netns", "exec", space, "/usr/sbin/sysctl", "-qw",
                       "net.ipv6.conf.all.accept_dad=0", "net.ipv6.conf.default.accept_dad=0"})
               .status == 0;
  };
  // Duplicate detection is switched off before the link exists, because new interfaces take their
  // settings from "default".
  ok_ = ip({"netns", "add", server_}) && ip({"netns", "add", client_}) && withoutDuplicateDetection(server_) &&
        withoutDuplicateDetection(client_) &&
        ip({"-n", server_, "link", "add", "veth0", "type", "veth", "peer", "name", "veth1", "netns", client_}) &&
        ip({"-n", server_, "addr", "add", serverAddress_ + "/24", "dev", "veth0"}) &&
        ip({"-n", client_, "addr", "add", clientAddress + "/24", "dev", "veth1"});
  for (const auto& [space, device] : {std::pair{server_, "veth0"}, std::pair{client_, "veth1"}}) {
    ok_ = ok_ && ip({"-n", space, "link", "set", "lo", "up"}) && ip({"-n", space, "link", "set", device, "up"}) &&
          ip({"-n", space, "link", "set", device, "multicast", "on"}) &&
          ip({"-n", space, "route", "add", "239.0.0.0/8", "dev", device});
  }
}

NamespacePair::~NamespacePair() {
  for (const auto& space : {server_, client_}) ip({"netns", "del", space});
}

std::vector<std::string> NamespacePair::inServer(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), {"/usr/sbin/ip", "netns", "exec", server_});
  return argv;
}

// Moves only the calling thread; threads and processes it starts afterwards inherit the namespace.
// The descriptor can be closed at once, since membership does not depend on it. Returns false when
// the namespace cannot be opened or entered.
bool NamespacePair::enterServer() const {
  const int space = ::open(("/run/netns/" + server_).c_str(), O_RDONLY | O_CLOEXEC);
  const bool entered = space >= 0 && ::setns(space, CLONE_NEWNET) == 0;
  if (space >= 0) ::close(space);
  return entered;
}

std::vector<std::string> NamespacePair::inClient(std::vector<std::string> argv) const {
  argv.insert(argv.begin(), {"/usr/sbin/ip", "netns", "exec", client_});
  return argv;
}

}  // namespace corvanto::testing
