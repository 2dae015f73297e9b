#include "LibraryRun.h"

#include "tests/support/SampleVideo.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <unistd.h>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kServerAddress = "10.215.0.1";
constexpr const char* kMediaServer = "urn:schemas-upnp-org:device:MediaServer:1";

// A library of four videos in folders, one with a subtitle, one with markup in its name and one
// whose name is not UTF-8; the server runs in its own namespace and TVs look from the other.
class TvSharing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!space.ok()) GTEST_SKIP() << "cannot make network namespaces here";
    copyVideo(library / "Films" / "Film 9.mp4");
    std::ofstream(library / "Films" / "Film 9.en.srt") << "1\n00:00:00,000 --> 00:00:01,000\nHello\n";
    copyVideo(library / "Films" / "Old" / "Tom & \"Jerry\" <1>.mkv");
    copyVideo(library / "Shows" / "Caf\xE9 1.mp4");
    copyVideo(library / "Shows" / "Episode 2.mp4");
  }

  Subprocess start(std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.begin(), library.string());
    return Subprocess(space.inServer(corvantoArguments(arguments)), {{"XDG_DATA_HOME", root / "data"}});
  }

  // What gssdp-discover from GUPnP's tools hears from the server within `seconds`.
  ProcessResult discover(const std::string& messages, int seconds) {
    return runProcess(space.inClient({"/usr/bin/gssdp-discover", "-i", NamespacePair::kClientInterface, "-t",
                                      kMediaServer, "-m", messages, "-n", std::to_string(seconds)}),
                      {}, std::chrono::seconds(seconds + 30));
  }

  static std::string udnIn(const std::string& text) {
    static const std::regex usn("USN:\\s+(uuid:[0-9a-f-]+)::");
    std::smatch match;
    return std::regex_search(text, match, usn) ? match[1].str() : "";
  }

  static std::string locationIn(const std::string& text) {
    static const std::regex location("Location:\\s+(\\S+)");
    std::smatch match;
    return std::regex_search(text, match, location) ? match[1].str() : "";
  }

  NamespacePair space{"cvtv" + std::to_string(::getpid()), kServerAddress, "10.215.0.2"};
  TempDirectory root;
  fs::path library = root.path() / "library";
};

// Found by SSDP, browsed whole and searched by a GUPnP control point, which checks every video
// against /list and hears of a video added by the next rescan.
TEST_F(TvSharing, TvsFindBrowseSearchAndHearOfChanges) {
  Subprocess corvanto = start({"--no-announce", "--rescan", "1"});
  const int port = waitUntilServing(corvanto, 4);
  ASSERT_NE(port, 0);

  const auto found = discover("available", 5);
  EXPECT_NE(udnIn(found.out), "") << found.out << found.err;
  EXPECT_TRUE(locationIn(found.out).starts_with(std::string("http://") + kServerAddress + ":")) << found.out;

  const std::string base = "http://" + std::string(kServerAddress) + ":" + std::to_string(port);
  Subprocess point(space.inClient({"/usr/bin/python3", CORVANTO_CONTROL_POINT, NamespacePair::kClientInterface,
                                   base + "/list", "--subtitled", "Film 9", "--wait-for-change", "60"}));
  ASSERT_TRUE(point.waitForOutput("SUBSCRIBED", 120s)) << point.out() << point.err();
  EXPECT_NE(point.out().find("TREE 4 videos"), std::string::npos) << point.out();
  EXPECT_NE(point.out().find("SEARCH 4"), std::string::npos) << point.out();
  copyVideo(library / "Shows" / "Episode 3.mp4");
  const auto heard = point.wait(120s);
  EXPECT_EQ(heard.status, 0) << heard.out << heard.err;
  EXPECT_NE(heard.out.find("videos 5"), std::string::npos) << heard.out;

  const auto bad =
      runProcess(space.inClient({"/usr/bin/python3", CORVANTO_BAD_REQUESTS, locationIn(found.out)}), {}, 120s);
  EXPECT_EQ(bad.status, 0) << bad.out << bad.err;
  EXPECT_NE(bad.out.find("OK"), std::string::npos) << bad.out;
  stopCleanly(corvanto);
}

// The routes TVs play from, asked as a Samsung set asks: DLNA's headers, the caption link, byte
// ranges and no time seeking.
TEST_F(TvSharing, VideosPlayAsSamsungSetsAskForThem) {
  Subprocess corvanto = start({"--no-announce"});
  const int port = waitUntilServing(corvanto, 4);
  ASSERT_NE(port, 0);
  const std::string base = "http://" + std::string(kServerAddress) + ":" + std::to_string(port);
  const auto record = nlohmann::json::parse(runProcess(space.inClient({"/usr/bin/curl", "-s", base + "/list"})).out);
  std::string film;
  for (const auto& item : record["items"]) {
    if (item["title"] == "Film 9") film = item["videopath"].get<std::string>().substr(7);
  }
  ASSERT_FALSE(film.empty());
  const std::string url = base + "/dlna/video/" + film;
  auto headers = [&](std::vector<std::string> options) {
    std::vector<std::string> argv = {"/usr/bin/curl", "-s", "-o", "/dev/null", "-D", "-"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(url);
    return runProcess(space.inClient(argv)).out;
  };
  const std::string samsung = headers({"-H", "getcontentFeatures.dlna.org: 1", "-H", "getCaptionInfo.sec: 1"});
  EXPECT_NE(samsung.find("HTTP/1.1 200"), std::string::npos) << samsung;
  EXPECT_NE(samsung.find("Content-Type: video/mp4"), std::string::npos) << samsung;
  EXPECT_NE(samsung.find("transferMode.dlna.org: Streaming"), std::string::npos) << samsung;
  EXPECT_NE(samsung.find("contentFeatures.dlna.org: DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=017"), std::string::npos);
  EXPECT_NE(samsung.find("CaptionInfo.sec: " + base + "/dlna/subtitle/" + film + "/Film%209.en.srt"),
            std::string::npos)
      << samsung;
  EXPECT_EQ(headers({}).find("contentFeatures.dlna.org"), std::string::npos);
  EXPECT_NE(headers({"-r", "10-19"}).find("HTTP/1.1 206"), std::string::npos);
  EXPECT_NE(headers({"-r", "999999999-"}).find("HTTP/1.1 416"), std::string::npos);
  EXPECT_NE(headers({"-H", "TimeSeekRange.dlna.org: npt=10.0-"}).find("HTTP/1.1 406"), std::string::npos);
  EXPECT_NE(headers({"-I"}).find("Accept-Ranges: bytes"), std::string::npos);
  stopCleanly(corvanto);
}

// VLC, run by a user as a person runs it, lists the server, plays a video from it, seeks and
// watches it to its end.
TEST_F(TvSharing, VlcPlaysAVideoFromTheServer) {
  // With sound: VLC's clock, with no real output, runs by the audio.
  const auto made = makeSampleVideo(library / "Films" / "Long film.mp4",
                                    {.seconds = 12, .sound = true, .encoding = {"-pix_fmt", "yuv420p", "-c:a", "aac"}});
  ASSERT_EQ(made.status, 0) << made.err;
  Subprocess corvanto = start({"--no-announce"});
  ASSERT_NE(waitUntilServing(corvanto, 5), 0);
  // VLC searches once as it starts: the server for TVs must be answering by then.
  ASSERT_TRUE(corvanto.waitForOutput("Offering the library to TVs", 180s)) << corvanto.out() << corvanto.err();
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const auto played = runProcess(space.inClient({"/usr/sbin/runuser", "-u", "nobody", "--", "/usr/bin/python3",
                                                 CORVANTO_VLC_CLIENT, NamespacePair::kClientInterface,
                                                 std::string("Corvanto on ") + host, "Long film"}),
                                 {}, 180s);
  EXPECT_EQ(played.status, 0) << played.out << played.err;
  EXPECT_NE(played.out.find("SOUGHT"), std::string::npos) << played.out;
  EXPECT_NE(played.out.find("ENDED"), std::string::npos) << played.out;
  stopCleanly(corvanto);
}

// The end of a run says byebye; --no-upnp keeps the server from TVs; the next run is the same
// server to them.
TEST_F(TvSharing, StoppingSaysByebyeAndTheServerKeepsItsIdentity) {
  std::string udn;
  {
    Subprocess corvanto = start({"--no-announce"});
    ASSERT_NE(waitUntilServing(corvanto, 4), 0);
    Subprocess listener(space.inClient({"/usr/bin/gssdp-discover", "-i", NamespacePair::kClientInterface, "-t",
                                        kMediaServer, "-m", "all", "-n", "60"}));
    ASSERT_TRUE(listener.waitForOutput("resource available", 30s)) << listener.out() << listener.err();
    udn = udnIn(listener.out());
    stopCleanly(corvanto);
    EXPECT_TRUE(listener.waitForOutput("resource unavailable", 30s)) << listener.out();
  }
  {
    Subprocess corvanto = start({"--no-announce", "--no-upnp"});
    ASSERT_NE(waitUntilServing(corvanto, 4), 0);
    const auto nothing = discover("available", 3);
    EXPECT_EQ(nothing.out.find("resource available"), std::string::npos) << nothing.out;
    stopCleanly(corvanto);
  }
  Subprocess corvanto = start({"--no-announce"});
  ASSERT_NE(waitUntilServing(corvanto, 4), 0);
  EXPECT_EQ(udnIn(discover("available", 5).out), udn);
  stopCleanly(corvanto);
}

}  // namespace
}  // namespace corvanto::testing
