/*
 * Runs the real corvanto executable headless against throwaway library folders and checks it from
 * outside: through its output, its exit status and the HTTP and UDP it speaks. Each test fills a
 * temporary directory, starts a run with XDG_DATA_HOME inside it, learns the port from
 * waitUntilServing, then queries that port with curl. The data folder is the only state that
 * passes from one run to another. The announcement test works in a network namespace, with a
 * receiver thread that joins it.
 */
#include "LibraryRun.h"

#include "tests/support/SampleVideo.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <future>
#include <regex>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

std::string hostName() {
  // Zeroed, and one byte is held back from gethostname, so the name ends in a null even when it is
  // cut short.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  return name;
}

TEST(LibraryService, ServesTheLibraryRescansAndKeepsIdsAcrossRuns) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  copyVideo(library / "a/one.mp4");
  copyVideo(library / "a/b/two.mkv");
  copyVideo(library / ".hidden/three.mp4");
  copyVideo(library / "a/.four.mp4");
  root.write("library/notes.txt", "not a video");
  root.write("library/broken.mp4", "not a video either");
  // Both runs below get this same data folder, which is how the second finds the ids and probe
  // results of the first.
  const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", root / "data"}};

  std::map<std::string, json> firstIds;
  {
    Subprocess corvanto(corvantoArguments({library.string(), "--no-announce", "--no-upnp", "--rescan", "1"}), environment);
    // Six files but two videos: the hidden folder, the dot file, the text file and the unreadable
    // broken.mp4 do not count.
    const int port = waitUntilServing(corvanto, 2);
    ASSERT_GE(port, 8090);

    const json record = list(port);
    EXPECT_EQ(record["name"], hostName());
    // Fatal on failure, since the code below relies on the order: item 0 is "two", item 1 is
    // "one".
    ASSERT_EQ(titles(record), (std::vector<std::string>{"two", "one"})) << record.dump(2);
    const std::regex videoPath("/video/\\d{8}\\.(mp4|mkv)");
    const std::regex posterPath("/post/\\d{8}\\.jpg");
    for (const auto& item : record["items"]) {
      EXPECT_TRUE(std::regex_match(item["videopath"].get<std::string>(), videoPath)) << item;
      EXPECT_TRUE(std::regex_match(item["posterpath"].get<std::string>(), posterPath)) << item;
      EXPECT_EQ(item["width"], 320);
      EXPECT_EQ(item["height"], 240);
      EXPECT_EQ(item["duration"], 2);
      EXPECT_EQ(item["size"], fs::file_size(fixtureVideo()));
      EXPECT_TRUE(fs::exists(item["posterpathreal"].get<std::string>()));
      firstIds[item["title"]] = item["id"];
    }
    EXPECT_EQ(record["items"][1]["videopathreal"], (library / "a/one.mp4").string());
    // The poster is 480 pixels wide although the video is 320, so it is scaled up rather than
    // taken at the video's size.
    const auto posterWidth = runProcess({"/usr/bin/ffprobe", "-v", "error", "-show_entries", "stream=width", "-of",
                                         "csv=p=0", record["items"][1]["posterpathreal"]});
    EXPECT_EQ(posterWidth.out, "480\n");

    const std::string one = record["items"][1]["videopath"];
    const Response poster = get(port, record["items"][1]["posterpath"]);
    EXPECT_EQ(poster.status, 200);
    // A JPEG stream starts with the bytes FF D8.
    EXPECT_EQ(poster.body.substr(0, 2), "\xFF\xD8");
    // Both ends of an HTTP range are included, so 0-99 is 100 bytes, and a partial answer has
    // status 206.
    const Response range = get(port, one, {"-r", "0-99"});
    EXPECT_EQ(range.status, 206);
    EXPECT_EQ(range.body.size(), 100u);
    // With -ss ahead of -i, ffmpeg seeks in the input itself, so this also tries a jump to the
    // middle of the two-second clip over HTTP.
    const auto played = runProcess({"/usr/bin/ffmpeg", "-v", "error", "-ss", "1", "-i",
                                    "http://127.0.0.1:" + std::to_string(port) + one, "-f", "null", "-"});
    EXPECT_EQ(played.status, 0) << played.err;

    EXPECT_EQ(countOf(corvanto.err(), "corvanto: cannot probe "), 1) << corvanto.err();
    EXPECT_NE(corvanto.err().find("corvanto: cannot probe " + (library / "broken.mp4").string() + ": "),
              std::string::npos);

    // One video goes and one comes, so the count stays at 2: the message has to come from the
    // change of content, not of number.
    fs::remove(library / "a/b/two.mkv");
    copyVideo(library / "a/five.mp4");
    ASSERT_TRUE(corvanto.waitForOutput("Library changed: serving 2 videos\n", 60s)) << corvanto.err();
    const json changed = list(port);
    EXPECT_EQ(titles(changed), (std::vector<std::string>{"five", "one"}));
    EXPECT_EQ(changed["items"][1]["id"], firstIds["one"]);
    // The new video gets an id above that of the removed one, which shows that a freed id is not
    // handed out again at once.
    EXPECT_GT(changed["items"][0]["id"], firstIds["two"]);
    EXPECT_EQ(get(port, record["items"][0]["videopath"]).status, 404);

    corvanto.sendSignal(SIGTERM);
    const auto ended = corvanto.wait(30s);
    EXPECT_EQ(ended.status, 0) << ended.err;
    // The run rescans every second, yet the broken file, still in the folder, is reported a single
    // time.
    EXPECT_EQ(countOf(ended.err, "corvanto: cannot probe "), 1) << "reported again at a rescan";
  }

  Subprocess again(corvantoArguments({library.string(), "--no-announce", "--no-upnp"}), environment);
  const int port = waitUntilServing(again, 2);
  const json record = list(port);
  EXPECT_EQ(record["items"][1]["id"], firstIds["one"]);
  // The videos are unchanged, so their details must come from the data folder. The broken file is
  // reported once more, as this is a new run.
  EXPECT_EQ(again.err().find("Probing"), std::string::npos) << again.err();
  EXPECT_EQ(countOf(again.err(), "corvanto: cannot probe "), 1) << again.err();
  again.sendSignal(SIGINT);
  const auto ended = again.wait(30s);
  EXPECT_EQ(ended.status, 0) << ended.err;
}

TEST(LibraryService, ScansTwoHundredVideos) {
  TempDirectory root;
  for (int i = 0; i < 200; ++i) {
    // Twenty videos to a folder: video 45 goes to folder2, and video 199 to folder9.
    copyVideo(root.path() / "library" / ("folder" + std::to_string(i / 20)) / ("video" + std::to_string(i) + ".mp4"));
  }
  Subprocess corvanto(corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"}),
                      {{"XDG_DATA_HOME", root / "data"}});
  const int port = waitUntilServing(corvanto, 200);
  const json record = list(port);
  // A set drops duplicates, so 200 entries at the end mean that no two videos share a path.
  std::set<std::string> names;
  for (const auto& item : record["items"]) names.insert(item["videopath"].get<std::string>());
  EXPECT_EQ(names.size(), 200u);
  EXPECT_EQ(get(port, *names.rbegin(), {"-r", "0-0"}).status, 206);
  EXPECT_EQ(countOf(corvanto.err(), "Probing "), 200);
  stopCleanly(corvanto);
}

// Clients see a first scan grow: the server holds the videos read so far, not an empty list
// until the last one is read. Full HD files take long enough to read that the scan outlasts
// the server's start by seconds, even on a fast machine.
TEST(LibraryService, ServesTheVideosReadSoFarDuringTheFirstScan) {
  constexpr std::size_t kVideos = 250;
  TempDirectory root;
  const fs::path large = root.path() / "large.mp4";
  const auto made = makeSampleVideo(
      large, {.size = "1920x1080", .seconds = 2, .encoding = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "5"}});
  ASSERT_EQ(made.status, 0) << made.err;
  for (std::size_t i = 0; i < kVideos; ++i) {
    const fs::path video = root.path() / "library" / ("folder" + std::to_string(i / 100)) / ("video" + std::to_string(i) + ".mp4");
    fs::create_directories(video.parent_path());
    fs::copy_file(large, video);
  }
  Subprocess corvanto(corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"}),
                      {{"XDG_DATA_HOME", root / "data"}});
  // The port is said once the scan is over: until then, the first that answers.
  const auto scanned = [](const std::string& out, const std::string&) { return out.find("Serving ") != std::string::npos; };
  int port = 0;
  std::vector<std::size_t> counts;
  const auto deadline = std::chrono::steady_clock::now() + 300s;
  while (!corvanto.waitUntil(scanned, 100ms) && std::chrono::steady_clock::now() < deadline) {
    // Until a server has answered, ports 8090 to 8099 are tried in turn. Setting `port` also ends
    // this loop, because the condition reads it again: an answer on 8093 makes the bound 8094,
    // which the next candidate reaches. Later rounds ask that port alone.
    for (int candidate = port ? port : 8090; candidate < (port ? port + 1 : 8100); ++candidate) {
      const Response answer = get(candidate, "/list", {"--max-time", "5"});
      // With exceptions turned off, an empty or cut-off body gives a discarded value, which is no
      // object, so a failed request is skipped rather than counted as an empty list.
      const json record = json::parse(answer.body, nullptr, false);
      if (answer.status != 200 || !record.is_object()) continue;
      port = candidate;
      counts.push_back(record["items"].size());
    }
  }
  waitUntilServing(corvanto, kVideos);
  ASSERT_FALSE(counts.empty()) << "the server never answered during the scan";
  EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end())) << "the served list shrank during the scan";
  // Counts of 0 and 250 alone would not do: at least one poll must have seen a list that was
  // partly filled.
  EXPECT_TRUE(std::any_of(counts.begin(), counts.end(), [](std::size_t n) { return n > 0 && n < kVideos; }))
      << "no list between empty and whole; last seen " << counts.back();
  EXPECT_EQ(list(port)["items"].size(), kVideos);
  stopCleanly(corvanto);
}

TEST(LibraryService, WalksAFolderThatALinkLeadsBackToOnce) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  copyVideo(library / "one.mp4");
  fs::create_directory_symlink(library, library / "loop");
  // The folder is reachable in two ways, through the link inside it and as a second argument, and
  // still its one video must be listed once, under the path without the link.
  Subprocess corvanto(corvantoArguments({library.string(), library.string() + "/loop", "--no-announce", "--no-upnp"}),
                      {{"XDG_DATA_HOME", root / "data"}});
  const int port = waitUntilServing(corvanto, 1);
  EXPECT_EQ(list(port)["items"][0]["videopathreal"], (library / "one.mp4").string());
  stopCleanly(corvanto);
}

TEST(LibraryService, EndsWithinTwoSecondsOfSigtermWhileClientsSendTheirHeadsSlowly) {
  TempDirectory root;
  fs::create_directories(root.path() / "library");
  Subprocess corvanto(corvantoArguments({(root.path() / "library").string(), "--no-announce", "--no-upnp"}),
                      {{"XDG_DATA_HOME", root / "data"}});
  const int port = waitUntilServing(corvanto, 0);
  ASSERT_GT(port, 0);

  std::vector<int> drippers;
  for (int i = 0; i < 64; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    drippers.push_back(fd);
  }
  const std::string head = "GET /list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  // Five rounds of one byte, 200 ms apart, leave every connection at "GET /" after about a second,
  // so the server holds 64 unfinished requests when the signal comes.
  for (std::size_t sent = 0; sent < 5; ++sent) {
    // Without MSG_NOSIGNAL, a connection closed by the server would raise SIGPIPE and end the test
    // process.
    for (const int fd : drippers) ::send(fd, head.data() + sent, 1, MSG_NOSIGNAL);
    std::this_thread::sleep_for(200ms);
  }

  const auto signalled = std::chrono::steady_clock::now();
  corvanto.sendSignal(SIGTERM);
  // Waits far longer than the limit allows, so that a slow end is measured and reported with its
  // time.
  const auto ended = corvanto.wait(30s);
  const auto took = std::chrono::steady_clock::now() - signalled;
  // Closed only after the run has ended: clients that hung up earlier would release the server
  // from the very wait under test.
  for (const int fd : drippers) ::close(fd);
  EXPECT_EQ(ended.status, 0) << ended.err;
  EXPECT_LT(took, kEndPrompt) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
}

// A network namespace with a veth pair: the announcement never leaves it.
class NetworkNamespace : public TestNamespace {
 public:
  // The process id keeps test processes that run at the same time from claiming the same namespace
  // name.
  NetworkNamespace() : TestNamespace("corvanto-test-" + std::to_string(::getpid()), "10.213.0.1", "10.213.0.2") {}

  // Waits for one datagram to the port, on a thread that joined the namespace.
  std::future<std::string> receiveOne(int port, std::chrono::seconds timeout) const {
    // setns moves only the calling thread, so this needs a thread of its own: a deferred task
    // would move whoever calls get(). The task uses `this`, so the namespace object must outlive
    // the future.
    return std::async(std::launch::async, [this, port, timeout] {
      const int space = ::open(("/var/run/netns/" + name()).c_str(), O_RDONLY | O_CLOEXEC);
      if (space < 0 || ::setns(space, CLONE_NEWNET) != 0) return std::string("cannot join the namespace");
      ::close(space);
      const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(static_cast<uint16_t>(port));
      // Bounds the recv below. When the time runs out it returns -1 and the text stays empty.
      timeval wait{static_cast<time_t>(timeout.count()), 0};
      ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
      std::string text;
      // The address part is still zero, which binds to all addresses of the namespace, so
      // broadcasts are received as well.
      if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char buffer[2048];
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count > 0) text.assign(buffer, static_cast<size_t>(count));
      }
      ::close(socket);
      return text;
    });
  }
};

TEST(LibraryService, AnnouncesItselfOnUdpPort8091InItsNamespace) {
  NetworkNamespace space;
  if (!space.ok()) GTEST_SKIP() << "cannot make a network namespace here";
  TempDirectory root;
  fs::create_directories(root.path() / "library");
  // Started before the app, because a datagram that arrives while no socket is bound to the port
  // is lost.
  auto datagram = space.receiveOne(8091, 30s);
  Subprocess corvanto(space.inside({CORVANTO_EXECUTABLE, "--headless", "--", (root.path() / "library").string()}),
                      {{"XDG_DATA_HOME", root / "data"}});
  const int port = waitUntilServing(corvanto, 0);
  const json announcement = json::parse(datagram.get(), nullptr, false);
  EXPECT_EQ(announcement["name"], hostName()) << announcement;
  EXPECT_EQ(announcement["port"], port);
  // Both ends of the veth pair are in this one namespace, so either address is a right answer.
  EXPECT_TRUE(announcement["address"] == "10.213.0.1" || announcement["address"] == "10.213.0.2") << announcement;
  stopCleanly(corvanto);
}

}  // namespace
}  // namespace corvanto::testing
