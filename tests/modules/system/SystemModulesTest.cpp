/*
 * Calls the FileSystem, Storage and DeviceInfo modules through a Bridge and checks their answers
 * against the real machine and real files. Each test has its own temporary folder, and
 * XDG_DATA_HOME points into it before the test makes a Bridge, so stored data lands there. The
 * Storage tests make a second Bridge over the same folder to stand for a restart. They then
 * compare three things that have to agree: the answers, the file on disk and the notices among the
 * module's constants.
 */
#include "modules/host/Bridge.h"
#include "tests/support/BridgeCall.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;

class SystemModules : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "data");
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
  }
  // The environment belongs to the whole process, so the setting is taken back before other tests
  // run.
  void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }
  fs::path storageFile() const { return root_ / "data/com.kesti.corvanto/defaultUser/Storage/storage.json"; }
  // The copies kept beside the file, by name.
  std::vector<fs::path> setAside() const {
    std::vector<fs::path> copies;
    // The iterator throws when the folder is missing, so this is for use once the Storage folder
    // exists.
    for (const auto& entry : fs::directory_iterator(storageFile().parent_path())) {
      // Searching backwards from position 0 can match only there, which makes this a test for a
      // prefix.
      if (entry.path().filename().string().rfind("storage-set-aside-", 0) == 0) copies.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(copies.begin(), copies.end());
    return copies;
  }

  TempDirectory temp_;
  // Members are initialised in the order they are declared, so this has to stay below temp_.
  const fs::path root_ = temp_.path();
};

TEST_F(SystemModules, FileSystemListsStatsAndTestsPaths) {
  fs::create_directories(root_ / "library/.hidden");
  std::ofstream(root_ / "library/clip.mp4") << "12345";
  fs::create_symlink(root_ / "library/clip.mp4", root_ / "library/link.mp4");
  fs::create_symlink(root_ / "nowhere", root_ / "library/dangling.mp4");
  host::Bridge bridge;

  auto listing = resolvedValue(callAndWait(bridge, "FileSystem", "listFolder", {(root_ / "library").string()}));
  std::map<std::string, host::Value> byName;
  // Keyed by name because the order of the listing is not part of what is tested.
  for (const auto& entry : listing) byName[entry["name"].get<std::string>()] = entry;
  // Four entries were made, but the link that leads nowhere is left out. The hidden folder stays
  // in.
  ASSERT_EQ(byName.size(), 3u) << listing.dump();
  EXPECT_TRUE(byName[".hidden"]["isDirectory"].get<bool>());
  EXPECT_EQ(byName["clip.mp4"]["size"], 5);
  EXPECT_EQ(byName["clip.mp4"]["path"], (root_ / "library/clip.mp4").string());
  // A link is described by what it leads to, here a regular file.
  EXPECT_TRUE(byName["link.mp4"]["isFile"].get<bool>());
  // The time is in milliseconds since 1970: 1.5e12 falls in 2017, while a value in seconds, about
  // 1.7e9, would fail.
  EXPECT_GT(byName["clip.mp4"]["modified"].get<double>(), 1.5e12);

  auto stat = resolvedValue(callAndWait(bridge, "FileSystem", "stat", {(root_ / "library/clip.mp4").string()}));
  EXPECT_EQ(stat["size"], 5);
  EXPECT_FALSE(stat["isDirectory"].get<bool>());
  // A link to a folder carries the folder's file id, so a walker can tell it has been there.
  fs::create_directory_symlink(root_ / "library", root_ / "again");
  const auto folderId = resolvedValue(callAndWait(bridge, "FileSystem", "stat", {(root_ / "library").string()}))["fileId"];
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "FileSystem", "stat", {(root_ / "again").string()}))["fileId"], folderId);
  EXPECT_NE(stat["fileId"], folderId);
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "FileSystem", "exists", {(root_ / "library").string()})), true);
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "FileSystem", "exists", {(root_ / "gone").string()})), false);

  for (const char* method : {"stat", "listFolder"}) {
    const auto rejected = rejection(callAndWait(bridge, "FileSystem", method, {(root_ / "gone").string()}));
    EXPECT_EQ(rejected.code, "-1");
    EXPECT_EQ(rejected.error, (foundation::Error{"com.kesti.corvanto.filesystem", -1}));
    EXPECT_NE(rejected.message->find("No such file"), std::string::npos);
  }
  const auto notFolder = rejection(callAndWait(bridge, "FileSystem", "listFolder", {(root_ / "library/clip.mp4").string()}));
  // A path that exists but is no folder has its own code, apart from the -1 for a missing one.
  EXPECT_EQ(notFolder.code, "-2");

  const auto constants = *bridge.constantsOf("FileSystem");
  EXPECT_EQ(constants["homeFolder"], std::getenv("HOME"));
  EXPECT_FALSE(constants["videosFolder"].get<std::string>().empty());
}

// A name that is not UTF-8 comes as a file URL that leads back to it; a link says where it leads.
TEST_F(SystemModules, FileSystemPathsKeepEveryByteAndLinksTellWhereTheyLead) {
  // The lone byte E9 is not valid UTF-8, so JSON text cannot carry this name as it is.
  const fs::path folder = root_ / "caf\xE9";
  fs::create_directories(folder);
  std::ofstream(folder / "vid\xE9o.mp4") << "12345";
  fs::create_symlink(folder / "vid\xE9o.mp4", root_ / "link.mp4");
  host::Bridge bridge;

  const auto top = resolvedValue(callAndWait(bridge, "FileSystem", "listFolder", {root_.string()}));
  std::map<std::string, host::Value> byName;
  for (const auto& entry : top) byName[entry["name"].get<std::string>()] = entry;
  // The name for display has the replacement character U+FFFD, encoded EF BF BD, where the bad
  // byte was. It no longer identifies the file; only the path does.
  const host::Value& folderEntry = byName["caf\xEF\xBF\xBD"];
  const host::Value& linkEntry = byName["link.mp4"];
  EXPECT_TRUE(linkEntry["isLink"].get<bool>());
  // The byte survives as the escape %E9, which is what makes the way back possible.
  const std::string folderUrl = "file://" + root_.string() + "/caf%E9";
  EXPECT_EQ(folderEntry["path"], folderUrl);
  EXPECT_EQ(linkEntry["realPath"], folderUrl + "/vid%E9o.mp4");

  // The URL from one answer goes in as the argument of the next call, and the nested file's URL
  // then goes to stat, so both methods must undo the escapes.
  const auto inside = resolvedValue(callAndWait(bridge, "FileSystem", "listFolder", {folderUrl}));
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0]["path"], folderUrl + "/vid%E9o.mp4");
  EXPECT_FALSE(inside[0]["isLink"].get<bool>());
  // For an entry that is no link the key is absent, not null.
  EXPECT_EQ(inside[0].count("realPath"), 0u);
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "FileSystem", "stat", {inside[0]["path"]}))["size"], 5);
}

// The script may clean up its own files, never a user's.
TEST_F(SystemModules, FileSystemRemovesOnlyFilesOfTheDataFolder) {
  const fs::path thumbnails = root_ / "data/com.kesti.corvanto/defaultUser/Video/thumbnail";
  fs::create_directories(thumbnails);
  std::ofstream(thumbnails / "00000001.jpg") << "jpeg";
  std::ofstream(root_ / "video.mp4") << "user's";
  fs::create_symlink(root_ / "video.mp4", thumbnails / "00000002.jpg");
  host::Bridge bridge;

  resolvedValue(callAndWait(bridge, "FileSystem", "removeDataFile", {(thumbnails / "00000001.jpg").string()}));
  EXPECT_FALSE(fs::exists(thumbnails / "00000001.jpg"));
  // In order: a file outside the data folder, the same file reached by climbing out of it, a link
  // inside it to that file, a folder and a missing file. The five ".." steps lead from thumbnail
  // through Video, defaultUser, com.kesti.corvanto and data up to the root. A check of the path's
  // beginning alone would let the second one through.
  for (const fs::path& refused : {root_ / "video.mp4", thumbnails / "../../../../../video.mp4",
                                  thumbnails / "00000002.jpg", thumbnails, thumbnails / "missing.jpg"}) {
    EXPECT_EQ(rejection(callAndWait(bridge, "FileSystem", "removeDataFile", {refused.string()})).code, "-3") << refused;
  }
  // A rejection is not enough: neither the user's file nor the link to it may have been removed.
  EXPECT_TRUE(fs::exists(root_ / "video.mp4"));
  EXPECT_TRUE(fs::is_symlink(thumbnails / "00000002.jpg"));
}

TEST_F(SystemModules, StorageKeepsItemsAcrossRestartsInOneJsonFile) {
  {
    host::Bridge bridge;
    // A key that was never set resolves to null and is not an error.
    EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getItem", {"ids"})), nullptr);
    // The value is text that happens to hold JSON; it has to come back as the same text, not as a
    // nested object.
    resolvedValue(callAndWait(bridge, "Storage", "setItem", {"ids", "{\"a.mp4\":1}"}));
    resolvedValue(callAndWait(bridge, "Storage", "setItem", {"folders", "[]"}));
    resolvedValue(callAndWait(bridge, "Storage", "setItem", {"gone", "x"}));
    resolvedValue(callAndWait(bridge, "Storage", "removeItem", {"gone"}));
  }
  host::Value onDisk;
  std::ifstream(storageFile()) >> onDisk;
  EXPECT_EQ(onDisk, (host::Value{{"folders", "[]"}, {"ids", "{\"a.mp4\":1}"}}));
  // A finished write leaves no temporary file behind.
  EXPECT_FALSE(fs::exists(storageFile().string() + ".tmp"));

  host::Bridge bridge;
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getItem", {"ids"})), "{\"a.mp4\":1}");
  // Arrays compare in order, so the keys must come as folders, ids although ids was set first.
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getAllKeys")), (host::Value{"folders", "ids"}));
  resolvedValue(callAndWait(bridge, "Storage", "clear"));
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getAllKeys")), host::Value::array());
}

TEST_F(SystemModules, StorageSetsUnreadableFileAsideAndReportsFailedWrites) {
  fs::create_directories(storageFile().parent_path());
  std::ofstream(storageFile()) << "{ not json";
  host::Bridge bridge;
  // An unreadable file does not make the module fail; it starts with no items.
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getAllKeys")), host::Value::array());
  const auto aside = setAside();
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(readFile(aside[0]), "{ not json");
  // The notice has to name the copy, so that the user can find the old contents.
  const auto notices = (*bridge.constantsOf("Storage"))["notices"];
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].get<std::string>().find(aside[0].string()), std::string::npos) << notices;

  resolvedValue(callAndWait(bridge, "Storage", "setItem", {"kept", "1"}));
  // A folder where the temporary file goes makes the write fail: the item must not change.
  fs::create_directories(storageFile().string() + ".tmp");
  // The folder made above blocks the temporary file, so the write cannot succeed.
  const auto failed = rejection(callAndWait(bridge, "Storage", "setItem", {"kept", "2"}));
  EXPECT_EQ(failed.code, "-1");
  EXPECT_EQ(failed.error, (foundation::Error{"com.kesti.corvanto.storage", -1}));
  // The value in memory must match the file after a failed write; answering "2" here would promise
  // an item that is lost at the next start.
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getItem", {"kept"})), "1");
}

// A run may end before it changes anything: the next one finds the same file and keeps no
// second copy of it. The first change drops the value; the copy still has it.
TEST_F(SystemModules, StorageCopiesAFileWithValuesThatAreNotTextOnceBeforeDroppingThem) {
  const std::string original = R"({"settings" : {"port" : 8095}, "ids" : "[1]", "flags" : [true]})";
  fs::create_directories(storageFile().parent_path());
  std::ofstream(storageFile()) << original;
  // Neither run writes an item, so the second meets the same file. It must give the notice again
  // but reuse the copy from the first.
  for (int run = 0; run < 2; ++run) {
    host::Bridge bridge;
    // Only the item whose value is a string counts as stored; the object and the array are hidden.
    EXPECT_EQ(resolvedValue(callAndWait(bridge, "Storage", "getAllKeys")), (host::Value{"ids"}));
    const auto notices = (*bridge.constantsOf("Storage"))["notices"];
    ASSERT_EQ(notices.size(), 1u);
    const std::string notice = notices[0];
    // The dropped keys are named in the order of the file, not sorted.
    EXPECT_NE(notice.find("\"settings\", \"flags\""), std::string::npos) << notice;
    ASSERT_EQ(setAside().size(), 1u) << "run " << run;
    EXPECT_NE(notice.find(setAside()[0].string()), std::string::npos) << notice;
  }
  {
    host::Bridge bridge;
    // The first write saves only the text items, so settings and flags leave the file here.
    resolvedValue(callAndWait(bridge, "Storage", "setItem", {"ids", "[2]"}));
  }
  EXPECT_EQ(host::Value::parse(readFile(storageFile())), (host::Value{{"ids", "[2]"}}));
  EXPECT_EQ(readFile(setAside()[0]), original);
  host::Bridge bridge;
  // The rewritten file holds nothing but text, so a new start has nothing to report.
  EXPECT_EQ((*bridge.constantsOf("Storage"))["notices"], host::Value::array());
}

TEST_F(SystemModules, DeviceInfoAnswersHostNameAndSystem) {
  host::Bridge bridge;
  // Zeroed, and filled to one byte less than its size, so the name stays terminated even if it is
  // cut short.
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "DeviceInfo", "getHostName")), name);
  const auto constants = *bridge.constantsOf("DeviceInfo");
  EXPECT_EQ(constants["systemName"], "Linux");
  EXPECT_FALSE(constants["osName"].get<std::string>().empty());
  const auto addresses = resolvedValue(callAndWait(bridge, "DeviceInfo", "getIPv4Addresses"));
  // An empty list passes too, so the test also holds on a machine without a network.
  for (const auto& entry : addresses) {
    // No address may begin with "127.", as loopback addresses are of no use to other devices.
    EXPECT_NE(entry["address"].get<std::string>().rfind("127.", 0), 0u) << entry.dump();
  }
}

}  // namespace
}  // namespace corvanto::testing
