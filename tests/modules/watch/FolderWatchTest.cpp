/*
 * Drives the FolderWatch module through a host bridge against real files in a temporary directory.
 * The bridge's event handler appends what arrives to a list under a mutex, and the test thread
 * sleeps on a condition variable until an event in that list fits. A test sets its folders with
 * `watch`, touches files, waits, and then judges the events collected so far. To show that
 * something goes untold, a test writes another file that must be told and waits for that one
 * first.
 */
#include "modules/watch/FolderWatchModule.h"

#include "tests/support/BridgeCall.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>

namespace corvanto::watch {
namespace {

namespace fs = std::filesystem;
using foundation::Value;
using namespace std::chrono_literals;
using testing::callAndWait;
using testing::resolvedValue;

class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bridge_ = std::make_unique<host::Bridge>();
    // Events may arrive while the test thread is waiting or reading, hence the lock. The handler
    // is in place before the listener is added, so no event can fall between the two.
    bridge_->setEventHandler([this](const std::string&, const std::string& name, const Value& body) {
      std::lock_guard lock(mutex_);
      if (name == "FoldersChanged") events_.push_back(body);
      arrived_.notify_all();
    });
    ASSERT_EQ(bridge_->addListener("FolderWatch", "FoldersChanged"), std::nullopt);
  }

  // The list given replaces the one before it; it does not add to it. "added" in the answer counts
  // just the folders that were not yet watched.
  Value watch(const std::vector<fs::path>& folders) {
    Value paths = Value::array();
    for (const auto& folder : folders) paths.push_back(folder.string());
    return resolvedValue(callAndWait(*bridge_, "FolderWatch", "watchFolders", {paths}));
  }

  // Waits for an event that fits, from the `from`th on; every event stays readable in events().
  bool waitForEvent(const std::function<bool(const Value&)>& fits, std::size_t from = 0) {
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex while asleep, so the handler can append. The predicate runs
    // before the first sleep, so an event that came before this call counts too. It tests the size
    // first because `begin() + from` must not pass the end. `fits` runs with the mutex held and so
    // must not call events().
    return arrived_.wait_for(lock, 30s, [&] {
      return events_.size() > from && std::any_of(events_.begin() + std::ptrdiff_t(from), events_.end(), fits);
    });
  }

  std::vector<Value> events() {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can loop over it while further events are appended.
    return events_;
  }

  static bool isWriting(const Value& event, const fs::path& path) {
    const auto& writing = event["writing"];
    return std::find(writing.begin(), writing.end(), Value(path.string())) != writing.end();
  }

  testing::TempDirectory root_;
  std::unique_ptr<host::Bridge> bridge_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  // In order of arrival and never cleared during a test, so an earlier size works as the index of
  // the next event.
  std::vector<Value> events_;
};

// An open descriptor is a writer at work, as a copy or a download is.
class Writer {
 public:
  explicit Writer(const fs::path& path) : descriptor_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {}
  // Closing here lets `Writer(path).write(...)` open, write and finish a file in one statement.
  ~Writer() { close(); }
  void write(const std::string& bytes) { ASSERT_EQ(::write(descriptor_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  void close() {
    if (descriptor_ >= 0) ::close(descriptor_);
    // Makes a second close do nothing: a test may close by hand before the destructor runs.
    descriptor_ = -1;
  }

 private:
  int descriptor_;
};

TEST_F(FolderWatchTest, AFileCountsOnceItsWriterIsDone) {
  const fs::path folder = root_.path();
  ASSERT_EQ(watch({folder})["added"], 1);
  const fs::path video = folder / "clip.mkv";
  Writer writer(video);
  writer.write("first part");
  ASSERT_TRUE(waitForEvent([&](const Value& event) { return isWriting(event, video); }));
  // The descriptor is still open, so the file may be listed as being written but must not yet
  // count as a change.
  for (const auto& event : events()) EXPECT_FALSE(event["changed"].get<bool>()) << event.dump();

  writer.write("second part");
  writer.close();
  ASSERT_TRUE(waitForEvent([](const Value& event) { return event["changed"].get<bool>(); }));
  EXPECT_TRUE(events().back()["writing"].empty()) << events().back().dump();
}

TEST_F(FolderWatchTest, HiddenFilesAndPartialDownloadsAreIgnoredUntilRenamed) {
  const fs::path folder = root_.path();
  watch({folder});
  for (const char* name : {".hidden.mkv", "film.mkv.part", "film.mkv.crdownload", "film.mkv.download",
                           "film.mkv.!qB", "film.mkv.TMP"}) {
    // The temporary is closed at the end of this statement, so no name is spared merely because
    // its writer is still at work.
    Writer(folder / name).write("bytes");
  }
  // Something that does count, written after them: had any of them counted, an event would say
  // so before this one.
  Writer sentinel(folder / "sentinel.mkv");
  sentinel.write("bytes");
  ASSERT_TRUE(waitForEvent([&](const Value& event) { return isWriting(event, folder / "sentinel.mkv"); }));
  for (const auto& event : events()) {
    EXPECT_FALSE(event["changed"].get<bool>()) << event.dump();
    EXPECT_EQ(event["writing"].size(), 1u) << event.dump();
  }

  // The sentinel is still open, so the change waited for next can only come from this rename,
  // which drops the partial suffix.
  fs::rename(folder / "film.mkv.part", folder / "film.mkv");
  ASSERT_TRUE(waitForEvent([](const Value& event) { return event["changed"].get<bool>(); }));
}

TEST_F(FolderWatchTest, WhatLeavesOrArrivesChangesTheFolder) {
  const fs::path folder = root_.path() / "library";
  const fs::path outside = root_.path() / "outside";
  fs::create_directories(folder / "sub");
  fs::create_directories(outside);
  // Both files are written and closed before watching starts, so that their creation is not among
  // the changes tested.
  Writer(folder / "a.mp4").write("a");
  Writer(outside / "b.mp4").write("b");
  watch({folder, folder / "sub"});

  // Order matters, as later steps use what earlier ones left: b.mp4 is moved in before it is
  // linked, and renamed.mp4 exists only after the first step.
  const std::vector<std::pair<std::string, std::function<void()>>> changes = {
      {"a file renamed", [&] { fs::rename(folder / "a.mp4", folder / "renamed.mp4"); }},
      {"a file moved in", [&] { fs::rename(outside / "b.mp4", folder / "b.mp4"); }},
      {"a hard link made", [&] { fs::create_hard_link(folder / "b.mp4", folder / "sub/link.mp4"); }},
      {"a file removed", [&] { fs::remove(folder / "renamed.mp4"); }},
      {"a folder made", [&] { fs::create_directory(folder / "new"); }},
      {"a watched folder moved out", [&] { fs::rename(folder / "sub", outside / "sub"); }},
  };
  for (const auto& [what, change] : changes) {
    // Read before the change, since its event may arrive before the wait begins. With 3 events so
    // far, the search starts at index 3, the fourth.
    const std::size_t before = events().size();
    change();
    EXPECT_TRUE(waitForEvent([](const Value& event) { return event["changed"].get<bool>(); }, before)) << what;
  }
}

TEST_F(FolderWatchTest, ABurstOfFilesIsAFewEventsNotOneAFile) {
  const fs::path folder = root_.path();
  watch({folder});
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) Writer(folder / ("clip" + std::to_string(i) + ".mp4")).write("bytes");
  // Told after every file of the burst.
  Writer sentinel(folder / "sentinel.mp4");
  sentinel.write("bytes");
  ASSERT_TRUE(waitForEvent([&](const Value& event) { return isWriting(event, folder / "sentinel.mp4"); }));
  // At most one event in each telling interval (50 ms) the burst lasted, however slow the machine.
  const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  // The division drops the remainder: a burst of 420 ms gives 8 whole intervals and a limit of 10
  // events, far below the 300 files written.
  EXPECT_LE(events().size(), 2u + std::size_t(lasted / 50ms)) << lasted.count() << " ms";
}

TEST_F(FolderWatchTest, WatchingFollowsTheListAndSaysWhatCannotBeWatched) {
  const fs::path one = root_.path() / "one";
  const fs::path two = root_.path() / "two";
  fs::create_directories(one);
  fs::create_directories(two);
  EXPECT_EQ(watch({one, two})["added"], 2);
  // Nothing is added, since `two` is already watched and the other path does not exist. The
  // missing folder is reported under "periodic" with a reason instead of failing the call.
  const Value answer = watch({two, root_.path() / "missing"});
  EXPECT_EQ(answer["added"], 0);
  ASSERT_EQ(answer["periodic"].size(), 1u) << answer.dump();
  EXPECT_EQ(answer["periodic"][0]["path"], (root_.path() / "missing").string());
  EXPECT_EQ(answer["periodic"][0]["reason"], "error");

  // `one` is no longer watched: a writer there goes untold, while one in `two` is told.
  Writer untold(one / "a.mp4");
  untold.write("bytes");
  Writer told(two / "b.mp4");
  told.write("bytes");
  ASSERT_TRUE(waitForEvent([&](const Value& event) { return isWriting(event, two / "b.mp4"); }));
  for (const auto& event : events()) EXPECT_FALSE(isWriting(event, one / "a.mp4")) << event.dump();
  // Only `one` counts as added, which shows that the second call had dropped it while `two` stayed
  // watched.
  EXPECT_EQ(watch({one, two})["added"], 1);
}

}  // namespace
}  // namespace corvanto::watch
