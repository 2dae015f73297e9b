#include "LibraryRun.h"

#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// A run on `library` that rescans only every ten minutes: whatever shows sooner was watched.
struct WatchedRun {
  explicit WatchedRun(const TempDirectory& root, const fs::path& library, std::vector<std::string> prefix = {},
                      std::vector<std::string> arguments = {"--rescan", "600"})
      : corvanto(command(library, std::move(prefix), std::move(arguments)), {{"XDG_DATA_HOME", root / "data"}}) {}

  static std::vector<std::string> command(const fs::path& library, std::vector<std::string> prefix,
                                          std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {library.string(), "--no-announce", "--no-upnp"});
    for (auto& argument : corvantoArguments(arguments)) prefix.push_back(std::move(argument));
    return prefix;
  }

  // Waits for the `count`th "Library changed: serving N videos" line.
  bool changes(int videos, int count = 1) {
    const std::string line = "Library changed: serving " + std::to_string(videos) + " videos\n";
    return corvanto.waitUntil([&](const std::string& out, const std::string&) { return countOf(out, line) >= count; },
                              180s);
  }

  Subprocess corvanto;
};

// A library of one video, "first", served by a watched run.
class WatchedLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    copyVideo(library / "first.mp4");
    run = std::make_unique<WatchedRun>(root, library);
    port = waitUntilServing(run->corvanto, 1);
  }

  TempDirectory root;
  const fs::path library = root.path() / "library";
  std::unique_ptr<WatchedRun> run;
  int port = 0;
};

const json* itemTitled(const json& record, const std::string& title) {
  for (const auto& item : record["items"]) {
    if (item["title"] == title) return &item;
  }
  return nullptr;
}

std::string fixtureBytes() {
  std::ifstream file(fixtureVideo(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

// The clip is written with its index first, so a part of it already reads as a shorter video:
// only the watching keeps it out until the writer is done.
TEST_F(WatchedLibrary, AVideoWrittenInPiecesAppearsOnceWhole) {

  const std::string bytes = fixtureBytes();
  {
    std::ofstream file(library / "copied.mp4", std::ios::binary);
    const std::size_t pieces = 6;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
      const std::size_t from = bytes.size() * piece / pieces;
      file.write(bytes.data() + from, std::streamsize(bytes.size() * (piece + 1) / pieces - from));
      file.flush();
      std::this_thread::sleep_for(500ms);
      EXPECT_EQ(itemTitled(list(port), "copied"), nullptr) << "listed while written, after piece " << piece;
    }
  }
  ASSERT_TRUE(run->changes(2)) << run->corvanto.err();
  const json record = list(port);
  ASSERT_EQ(titles(record), (std::vector<std::string>{"copied", "first"}));
  EXPECT_EQ((*itemTitled(record, "copied"))["size"], bytes.size());
  EXPECT_EQ((*itemTitled(record, "copied"))["duration"], (*itemTitled(record, "first"))["duration"]);
  EXPECT_EQ(countOf(run->corvanto.err(), "cannot probe"), 0) << run->corvanto.err();
  stopCleanly(run->corvanto);
}

TEST_F(WatchedLibrary, APartialDownloadAppearsOnceRenamed) {

  copyVideo(library / "film.mp4.part");
  copyVideo(library / ".film.mp4");
  // Copied after them: once it is listed, they were seen and left out.
  copyVideo(library / "later.mp4");
  ASSERT_TRUE(run->changes(2)) << run->corvanto.err();
  EXPECT_EQ(titles(list(port)), (std::vector<std::string>{"first", "later"}));

  fs::rename(library / "film.mp4.part", library / "film.mp4");
  ASSERT_TRUE(run->changes(3)) << run->corvanto.err();
  EXPECT_EQ(titles(list(port)), (std::vector<std::string>{"film", "first", "later"}));
  stopCleanly(run->corvanto);
}

TEST(LibraryWatch, VideosLeaveArriveAndKeepTheirIdsWhenRenamed) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  const fs::path outside = root.path() / "outside";
  copyVideo(library / "gone.mp4");
  copyVideo(library / "kept.mp4");
  copyVideo(library / "season/one.mp4");
  copyVideo(library / "season/two.mp4");
  for (int i = 0; i < 20; ++i) copyVideo(outside / "box" / ("part " + std::to_string(i) + ".mp4"));
  // Hidden before the start.
  copyVideo(library / "secret.mp4");
  const fs::path storage = fs::path(root / "data") / "com.kesti.corvanto/defaultUser/Storage/storage.json";
  fs::create_directories(storage.parent_path());
  const auto hidden = [&] {
    std::ifstream file(storage);
    return json::parse(json::parse(file)["settings"].get<std::string>())["hidden"];
  };
  std::ofstream(storage) << json{{"settings", json{{"hidden", {(library / "secret.mp4").string()}}}.dump()}}.dump();
  WatchedRun run(root, library);
  const int port = waitUntilServing(run.corvanto, 4);
  const json kept = *itemTitled(list(port), "kept");

  fs::remove(library / "gone.mp4");
  ASSERT_TRUE(run.changes(3)) << run.corvanto.err();

  fs::rename(library / "season", outside / "season");
  ASSERT_TRUE(run.changes(1)) << run.corvanto.err();
  EXPECT_EQ(titles(list(port)), (std::vector<std::string>{"kept"}));

  // Renamed and moved into a folder of its own, made after the start; a hidden one stays hidden.
  fs::create_directories(library / "moved");
  fs::rename(library / "kept.mp4", library / "moved/renamed.mp4");
  fs::rename(library / "secret.mp4", library / "moved/secret again.mp4");
  ASSERT_TRUE(run.changes(1, 2)) << run.corvanto.out();
  const json record = list(port);
  EXPECT_EQ(titles(record), (std::vector<std::string>{"renamed"}));
  EXPECT_EQ(hidden(), json::array({(library / "moved/secret again.mp4").string()}));
  const json renamed = *itemTitled(record, "renamed");
  EXPECT_EQ(renamed["id"], kept["id"]);
  EXPECT_EQ(renamed["posterpath"], kept["posterpath"]);
  EXPECT_EQ(countOf(run.corvanto.err(), "Probing"), 5) << "a rename needs no probe";

  // A folder moved in is read, and watched from then on.
  fs::rename(outside / "box", library / "box");
  ASSERT_TRUE(run.changes(21)) << run.corvanto.err();
  copyVideo(library / "box/extra.mp4");
  ASSERT_TRUE(run.changes(22)) << run.corvanto.err();
  stopCleanly(run.corvanto);
}

TEST_F(WatchedLibrary, FiveHundredVideosCopiedAtOnceAreAFewRecordLoads) {

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 500; ++i) copyVideo(library / "burst" / ("clip " + std::to_string(i) + ".mp4"));
  ASSERT_TRUE(run->changes(501)) << run->corvanto.err();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // However long the copy and the probes take, the record follows them at most once a second.
  EXPECT_LE(countOf(run->corvanto.out(), "Library changed"), 2 + int(seconds)) << run->corvanto.out();
  stopCleanly(run->corvanto);
}

// The limit of watches is the test's own: a user namespace's limit binds whatever runs in it.
TEST(LibraryWatch, FoldersBeyondTheWatchLimitAreRescannedAndSaidSo) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  for (const char* folder : {"a", "b", "c", "d", "e"}) copyVideo(library / folder / (std::string(folder) + ".mp4"));
  const std::string limit = "echo 2 > /proc/sys/user/max_inotify_watches || exit 97; exec \"$@\"";
  WatchedRun run(root, library, {"/usr/bin/unshare", "--user", "--map-root-user", "/bin/sh", "-c", limit, "sh"},
                 {"--rescan", "2"});
  const int port = waitUntilServing(run.corvanto, 5);
  ASSERT_TRUE(run.corvanto.waitForOutput("Checking " + library.string() +
                                             " every 2 seconds for new videos: the system's limit of watched folders is reached",
                                         120s))
      << run.corvanto.out();

  for (const char* folder : {"a", "b", "c", "d", "e"}) copyVideo(library / folder / "new.mp4");
  ASSERT_TRUE(run.changes(10)) << run.corvanto.err();
  EXPECT_EQ(list(port)["items"].size(), 10u);
  stopCleanly(run.corvanto);
}

}  // namespace
}  // namespace corvanto::testing
