#pragma once

#include "tests/support/SanitizedBuild.h"
#include "tests/support/Subprocess.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace corvanto::testing {

// A two-second 320x240 clip, made once per build and copied wherever a test needs videos.
const std::string& fixtureVideo();
void copyVideo(const std::filesystem::path& to);

// corvanto --headless -- ARGS.
std::vector<std::string> corvantoArguments(std::vector<std::string> scriptArguments);

// The port of the "Serving N videos on port P" line, once it is there; checks N.
int waitUntilServing(Subprocess& corvanto, int videos);

// How soon a termination signal must end a run, whatever its clients are doing.
inline constexpr std::chrono::seconds kEndPrompt{kSanitizedBuild ? 6 : 2};

// Ends the run with SIGTERM and checks that it ends cleanly, with status 0.
void stopCleanly(Subprocess& corvanto);

struct Response {
  int status = 0;
  std::string body;
};

// curl is the client: a real HTTP stack on the other side of the socket.
Response get(int port, const std::string& path, std::vector<std::string> options = {});
// "/list", checked to answer 200.
nlohmann::json list(int port);
std::vector<std::string> titles(const nlohmann::json& record);
int countOf(const std::string& text, const std::string& needle);

// A network namespace of the test's own: its loopback up and a veth pair whose two ends hold
// the two addresses (each in a /24), so that nothing a run sends or serves leaves it.
class TestNamespace {
 public:
  TestNamespace(std::string name, const std::string& firstAddress, const std::string& secondAddress);
  ~TestNamespace();
  TestNamespace(const TestNamespace&) = delete;
  TestNamespace& operator=(const TestNamespace&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  // `argv` run inside the namespace.
  std::vector<std::string> inside(std::vector<std::string> argv) const;

 private:
  std::string name_;
  bool ok_ = false;
};

// Two network namespaces of the test's own, a server's and a client's, joined by a veth pair
// ("veth0" in the server's, "veth1" in the client's) with a multicast route on each end: what
// the server announces reaches the client and nothing else, as on a home network.
class NamespacePair {
 public:
  NamespacePair(const std::string& name, std::string serverAddress, std::string clientAddress);
  ~NamespacePair();
  NamespacePair(const NamespacePair&) = delete;
  NamespacePair& operator=(const NamespacePair&) = delete;

  bool ok() const { return ok_; }
  const std::string& serverAddress() const { return serverAddress_; }
  static constexpr const char* kClientInterface = "veth1";
  std::vector<std::string> inServer(std::vector<std::string> argv) const;
  std::vector<std::string> inClient(std::vector<std::string> argv) const;
  // Moves this process into the server's namespace: whatever it starts from then on (a whole
  // desktop session with the app) lives there.
  bool enterServer() const;

 private:
  std::string server_;
  std::string client_;
  std::string serverAddress_;
  bool ok_ = false;
};

}  // namespace corvanto::testing
