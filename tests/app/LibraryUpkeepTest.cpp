/*
 * Starts the app as a subprocess on a temporary library and checks how its list of videos, its log
 * and its thumbnails follow changes on disk. A test lays out the files, launches the app with
 * XDG_DATA_HOME inside the same temporary directory, and waits until it serves the expected number
 * of videos. It then changes the disk, waits for a line of output, and compares counts of log
 * lines or answers fetched over the port. The temporary directory is declared before the
 * subprocess, so it is destroyed after it.
 */
#include "LibraryRun.h"

#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

fs::path thumbnailFolder(const fs::path& dataHome) {
  return dataHome / "com.kesti.corvanto/defaultUser/Video/thumbnail";
}

// Takes the error_code overloads because the app may create or delete files meanwhile: a missing
// folder counts as 0, and an error midway ends the loop with the count so far instead of throwing.
std::size_t filesIn(const fs::path& folder) {
  std::error_code error;
  std::size_t count = 0;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) ++count;
  return count;
}

// Waits, through the app's output, for a state of the file system the app brings about.
bool eventually(Subprocess& corvanto, const std::function<bool()>& done) {
  // Both streams are ignored; waitUntil is used for its repeated checks and its 120 s limit.
  return corvanto.waitUntil([&](const std::string&, const std::string&) { return done(); }, 120s);
}

// The data folder is a small tmpfs of the app's own mount namespace, filled up before it starts;
// the test frees it through /proc/PID/root, which sees that namespace's mounts.
TEST(LibraryUpkeep, VideosProbedOnAFullDiskAppearOnceThereIsRoomAgain) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  const fs::path data = root.path() / "data";
  copyVideo(library / "one.mp4");
  copyVideo(library / "two.mp4");
  fs::create_directories(data);
  // The shell receives the data folder as $0 and the app's command as "$@". A failed mount exits
  // with 97, so the app never runs on the ordinary folder. Without a count, dd writes until the 1
  // MiB is used up and then fails, hence the ";" after it and its discarded stderr. The final exec
  // keeps the process id, which the path through /proc below depends on.
  const std::string fill =
      "mount -t tmpfs -o size=1m corvanto-test \"$0\" || exit 97; "
      "dd if=/dev/zero of=\"$0/filler\" bs=4k 2>/dev/null; exec \"$@\"";
  std::vector<std::string> argv = {"/usr/bin/unshare", "--mount", "--propagation", "private",
                                   "/bin/sh",          "-c",      fill,            data.string()};
  for (const auto& argument : corvantoArguments({library.string(), "--no-announce", "--no-upnp", "--rescan", "1"})) {
    argv.push_back(argument);
  }
  Subprocess corvanto(argv, {{"XDG_DATA_HOME", data.string()}});
  ASSERT_TRUE(corvanto.waitUntil(
      [](const std::string&, const std::string& err) { return err.find("data is full") != std::string::npos; },
      120s))
      << corvanto.err();
  const int port = waitUntilServing(corvanto, 0);
  EXPECT_EQ(countOf(corvanto.err(), "cannot probe"), 0) << "a full disk is said once, not once per video";

  // relative_path() drops the leading slash. Appending an absolute path would replace everything
  // before it: "/proc/42/root" / "/tmp/x/data" is just "/tmp/x/data", the folder outside the
  // namespace, where there is no filler.
  fs::remove(fs::path("/proc") / std::to_string(corvanto.pid()) / "root" / data.relative_path() / "filler");
  ASSERT_TRUE(corvanto.waitForOutput("Library changed: serving 2 videos\n", 120s)) << corvanto.err();
  EXPECT_EQ(titles(list(port)), (std::vector<std::string>{"one", "two"}));
  stopCleanly(corvanto);
}

TEST(LibraryUpkeep, RemovedVideosLeaveNoThumbnailsButAnUnreadableFolderKeepsItsOwn) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  const fs::path away = root.path() / "away";
  const fs::path data = root.path() / "data";
  copyVideo(library / "kept/kept.mp4");
  copyVideo(library / "a.mp4");
  copyVideo(away / "outside.mp4");
  // Left by an earlier run: a thumbnail of no video.
  fs::create_directories(thumbnailFolder(data));
  std::ofstream(thumbnailFolder(data) / "00000099.jpg") << "stale";

  Subprocess corvanto(corvantoArguments({library.string(), away.string(), "--no-announce", "--no-upnp", "--rescan", "1"}),
                      {{"XDG_DATA_HOME", data.string()}});
  const int port = waitUntilServing(corvanto, 3);
  const json before = list(port);

  // Churn: videos come and go, each probed, each leaving its thumbnail behind today.
  const auto changes = [&](const std::string& line, int count) {
    // Counts over the output since the start, so the expected number grows with the rounds: the
    // second removal waits for the second "serving 3 videos" line.
    return corvanto.waitUntil([&](const std::string& out, const std::string&) { return countOf(out, line) == count; },
                              120s);
  };
  // Waiting after the copy and again after the removal keeps a rescan from seeing neither, which
  // would leave that round without a thumbnail to clean up.
  for (int round = 1; round <= 3; ++round) {
    const std::string name = "churn" + std::to_string(round) + ".mp4";
    copyVideo(library / name);
    ASSERT_TRUE(changes("Library changed: serving 4 videos\n", round)) << corvanto.out();
    fs::remove(library / name);
    ASSERT_TRUE(changes("Library changed: serving 3 videos\n", round)) << corvanto.out();
  }
  // A folder that cannot be read, as a disk not mounted: its video leaves the list but keeps
  // its id and thumbnail, while the churn's thumbnails and the stale one go.
  fs::rename(away, root.path() / "unmounted");
  ASSERT_TRUE(corvanto.waitForOutput("Library changed: serving 2 videos\n", 120s)) << corvanto.err();
  // Three remain: those of a.mp4, kept.mp4 and the unreachable outside.mp4. The wait allows for
  // thumbnails being deleted after the line is printed.
  EXPECT_TRUE(eventually(corvanto, [&] { return filesIn(thumbnailFolder(data)) == 3; }))
      << filesIn(thumbnailFolder(data)) << " thumbnails";

  fs::rename(root.path() / "unmounted", away);
  // The fourth such line, after one from each of the three rounds.
  ASSERT_TRUE(changes("Library changed: serving 3 videos\n", 4)) << corvanto.out();
  EXPECT_EQ(list(port)["items"], before["items"]) << "the same ids and posters as before";
  stopCleanly(corvanto);
}

TEST(LibraryUpkeep, AVideoReachedTwiceThroughLinksIsListedOnce) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  copyVideo(library / "real/one.mp4");
  // The one file is now reachable as real/one.mp4, real/copy.mp4, best.mp4 and twice more through
  // alias, which is also passed as a library folder of its own.
  fs::create_directory_symlink(library / "real", library / "alias");
  fs::create_symlink(library / "real/one.mp4", library / "best.mp4");
  fs::create_hard_link(library / "real/one.mp4", library / "real/copy.mp4");
  Subprocess corvanto(corvantoArguments({library.string(), (library / "alias").string(), "--no-announce", "--no-upnp"}),
                      {{"XDG_DATA_HOME", root / "data"}});
  waitUntilServing(corvanto, 1);
  stopCleanly(corvanto);
}

// A growing file and a missing folder fail at every rescan: each is said once.
TEST(LibraryUpkeep, ARepeatedFailureIsLoggedOncePerState) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  const fs::path growing = library / "growing.mp4";
  copyVideo(library / "one.mp4");
  root.write("library/growing.mp4", "not a video yet");
  Subprocess corvanto(
      corvantoArguments({library.string(), (root.path() / "gone").string(), "--no-announce", "--no-upnp", "--rescan", "1"}),
      {{"XDG_DATA_HOME", root / "data"}});
  waitUntilServing(corvanto, 1);
  // Starts at 2 because the probe at startup is the first. Waiting for each probe before appending
  // again stops two growths from merging into one. The text counted has a colon before the path,
  // so "cannot probe <path>" does not match it.
  for (int probes = 2; probes <= 4; ++probes) {
    std::ofstream(growing, std::ios::app) << "more bytes";
    ASSERT_TRUE(corvanto.waitUntil(
        [&](const std::string&, const std::string& err) {
          return countOf(err, ": " + growing.string() + "\n") == probes;
        },
        120s))
        << corvanto.err();
  }
  EXPECT_EQ(countOf(corvanto.err(), "cannot probe " + growing.string()), 1) << corvanto.err();
  EXPECT_EQ(countOf(corvanto.err(), "cannot read " + (root.path() / "gone").string()), 1) << corvanto.err();
  stopCleanly(corvanto);
}

// A Latin-1 name is not UTF-8: the video and its subtitle are listed and fetched by the names
// the server gives them.
TEST(LibraryUpkeep, NamesThatAreNotUtf8AreListedAndFetched) {
  TempDirectory root;
  const fs::path library = root.path() / "library";
  copyVideo(library / "vid\xE9o.mp4");
  std::ofstream(library / "a.caf\xE9.srt") << "1\n00:00:00,000 --> 00:00:01,000\nCaf\xC3\xA9\n";
  Subprocess corvanto(corvantoArguments({library.string(), "--no-announce", "--no-upnp"}), {{"XDG_DATA_HOME", root / "data"}});
  const int port = waitUntilServing(corvanto, 1);
  const json record = list(port);
  // Must stop the test on failure, since indexing a const array out of range is undefined.
  ASSERT_EQ(record["items"].size(), 1u) << record.dump(2);
  const json& item = record["items"][0];
  // The lone byte E9 becomes EF BF BD, the UTF-8 form of the replacement character U+FFFD.
  EXPECT_EQ(item["title"], "vid\xEF\xBF\xBDo");
  const std::string video = item["videopath"];
  // Both ends of the range are included, so 0-99 is 100 bytes.
  EXPECT_EQ(get(port, video, {"-r", "0-99"}).body.size(), 100u);
  EXPECT_EQ(get(port, item["posterpath"]).status, 200);

  // The last segment of the video's path is reused exactly as the server wrote it, without
  // encoding it again.
  const std::string name = video.substr(video.rfind('/') + 1);
  const Response subtitles = get(port, "/subtitle_list/" + name);
  ASSERT_EQ(subtitles.status, 200);
  // With exceptions off, a malformed body gives a discarded value, which fails the comparison
  // below instead of throwing.
  const json names = json::parse(subtitles.body, nullptr, false);
  // Unlike the title, this name keeps the original byte as %E9, so it still identifies the file
  // when sent back.
  ASSERT_EQ(names, json::array({"a.caf%E9.srt"}));
  const Response subtitle = get(port, "/subtitle/" + name + "/" + names[0].get<std::string>());
  EXPECT_EQ(subtitle.status, 200);
  EXPECT_NE(subtitle.body.find("Caf\xC3\xA9"), std::string::npos);
  stopCleanly(corvanto);
}

}  // namespace
}  // namespace corvanto::testing
