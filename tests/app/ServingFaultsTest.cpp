/*
 * Runs the real program on a one-video library and changes files on disk behind its back, then
 * checks how it answers over HTTP. The fixture starts the process, waits for its port and keeps
 * the listed item, whose real paths tell the tests which files to swap and whose URL paths tell
 * them what to fetch. The swap has to come after the listing, so that the server already offers
 * what has changed.
 */
#include "LibraryRun.h"

#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The app serving a library of one video; ended by SIGTERM when the test has not ended it.
class ServingFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    copyVideo(library / "m.mp4");
    corvanto = std::make_unique<Subprocess>(corvantoArguments({library.string(), "--no-announce", "--no-upnp"}),
                                            std::map<std::string, std::string>{{"XDG_DATA_HOME", root / "data"}});
    port = waitUntilServing(*corvanto, 1);
    ASSERT_GT(port, 0);
    item = list(port)["items"][0];
  }

  // Replaces the file by what `make` puts at the path.
  template <typename Make>
  static void replace(const std::string& path, Make make) {
    // The old file has to go first: mkfifo and create_symlink both fail on a path that exists.
    ASSERT_TRUE(fs::remove(path)) << path;
    make(path);
  }

  // Declaration order matters: library is built from root, and corvanto is destroyed before root.
  TempDirectory root;
  const fs::path library = root.path() / "library";
  std::unique_ptr<Subprocess> corvanto;
  int port = 0;
  json item;
};

TEST_F(ServingFaults, AFifoInPlaceOfAVideoOrPosterIsNotFoundAtOnceAndSigtermStillEnds) {
  for (const std::string key : {"videopathreal", "posterpathreal"}) {
    // Opening a FIFO for reading normally blocks until a writer comes, and none ever does here.
    replace(item[key], [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; });
  }
  for (const std::string key : {"videopath", "posterpath"}) {
    EXPECT_EQ(get(port, item[key], {"--max-time", "10"}).status, 404) << key;
  }

  const auto signalled = std::chrono::steady_clock::now();
  corvanto->sendSignal(SIGTERM);
  const auto ended = corvanto->wait(20s);
  // The 20s above only caps the wait; the measured time is what is held to kEndPrompt.
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_LT(took, kEndPrompt) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

TEST_F(ServingFaults, ALinkInPlaceOfAVideoOrPosterIsNotFollowed) {
  for (const std::string key : {"videopathreal", "posterpathreal"}) {
    replace(item[key], [](const std::string& path) { fs::create_symlink("/etc/passwd", path); });
  }
  for (const std::string key : {"videopath", "posterpath"}) {
    const Response response = get(port, item[key], {"--max-time", "10"});
    EXPECT_EQ(response.status, 404) << key;
    // /etc/passwd has a line starting with "root:", so its text in the body would show that the
    // link was followed.
    EXPECT_EQ(response.body.find("root:"), std::string::npos) << key;
  }
}

// The peak resident memory of the process, in bytes.
std::uint64_t peakResidentBytes(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // For "VmHWM:  5120 kB", substr(6) drops the label, stoull skips the blanks and stops at "
    // kB", and 5120 * 1024 gives 5242880. Without such a line the result is 0, which the caller
    // rejects.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
  }
  return 0;
}

TEST_F(ServingFaults, ParallelFetchesOfALargeSubtitleStreamIt) {
  constexpr std::uint64_t kSubtitleSize = 50ull << 20;
  constexpr int kFetches = 8;
  const fs::path subtitle = library / "big.srt";
  { std::ofstream(subtitle, std::ios::binary); }
  fs::resize_file(subtitle, kSubtitleSize);
  const std::string videoName = fs::path(item["videopath"].get<std::string>()).filename();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/subtitle/" + videoName + "/big.srt";
  // Asked before the first measurement, so the memory of serving this route once already counts in
  // `before`.
  ASSERT_EQ(get(port, "/subtitle/" + videoName + "/big.srt", {"-r", "0-9"}).status, 206);

  const std::uint64_t before = peakResidentBytes(corvanto->pid());
  ASSERT_GT(before, 0u);
  std::vector<std::string> argv = {"/usr/bin/curl", "-s", "--parallel", "--parallel-immediate", "--parallel-max",
                                   std::to_string(kFetches), "-w", "%{http_code} %{size_download}\n"};
  for (int i = 0; i < kFetches; ++i) argv.insert(argv.end(), {"-o", "/dev/null", url});
  const auto fetched = runProcess(argv, {}, 120s);
  const std::uint64_t after = peakResidentBytes(corvanto->pid());

  std::ostringstream expected;
  // Every line is the same, "200 52428800", so the order in which the fetches finish does not
  // matter.
  for (int i = 0; i < kFetches; ++i) expected << "200 " << kSubtitleSize << "\n";
  EXPECT_EQ(fetched.out, expected.str()) << fetched.err;
  // Eight whole copies in memory would take 400 MB, far over the 100 MB of growth allowed.
  EXPECT_LT(after - before, 100ull << 20) << "peak resident memory grew from " << (before >> 20) << " MB to "
                                          << (after >> 20) << " MB";
}

}  // namespace
}  // namespace corvanto::testing
