/*
 * Builds a folder of 10,000 small videos, together with the app data that a headless run leaves
 * after probing them, and reuses both on later runs. Making the videos empties the folder, probing
 * fills its data directory, and a marker file is written last, so a preparation that throws half
 * way leaves no marker and the next call starts afresh. A benchmark run then works on its own copy
 * of the data directory.
 */
#include "PreparedLibrary.h"

#include "MeasuredProgram.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <thread>

namespace corvanto::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::array kFolders = {"Family", "Holidays", "Music", "Outdoors", "Weekends"};
constexpr std::array kFirstWords = {"Holiday", "Birthday", "Wedding", "Concert", "Hiking", "Garden", "Harbour", "Skiing"};
constexpr std::array kLastWords = {"Beach", "Mountains", "Lake", "City", "Forest", "Island", "Village"};

// "Holiday 0042 Beach.mp4": every title differs by its number, the words repeat in patterns.
std::string fileName(int index) {
  char number[8];
  // Four digits write each index from 0 to 9999 differently, which gives the 3,439 matches for
  // "7": 10,000 less the 9 * 9 * 9 * 9 = 6,561 numbers without one. A 7 in a word or folder name
  // could upset that count.
  std::snprintf(number, sizeof number, "%04d", index);
  // A pair of words returns after 8 * 7 = 56 titles: index 57 gives 57 % 8 = 1 and 57 / 8 % 7 = 0,
  // so "Birthday 0057 Beach.mp4".
  return std::string(kFirstWords[index % kFirstWords.size()]) + " " + number + " " +
         kLastWords[(index / kFirstWords.size()) % kLastWords.size()] + ".mp4";
}

// The largest count in a "Serving 10,000 videos" line, 0 before there is one.
int servedCount(const std::string& printed) {
  static const std::regex serving("[Ss]erving ([0-9,]+) videos");
  int served = 0;
  for (auto match = std::sregex_iterator(printed.begin(), printed.end(), serving); match != std::sregex_iterator();
       ++match) {
    std::string digits = (*match)[1];
    // std::stoi stops at a comma, so "10,000" would otherwise count as 10.
    std::erase(digits, ',');
    served = std::max(served, std::stoi(digits));
  }
  return served;
}

std::string lastLine(const std::string& text) {
  // Trailing newlines are passed over first: "a\nb\n" gives end 2 and start 1, hence "b". Text
  // that is empty or all newlines gives "".
  const auto end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const auto start = text.find_last_of('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

}  // namespace

PreparedLibrary::PreparedLibrary(const fs::path& folder)
    : folder_(fs::absolute(folder)),
      videos_(folder_ / "videos"),
      data_(folder_ / "data"),
      marker_(folder_ / "complete.txt") {}

PreparedLibrary PreparedLibrary::at(const fs::path& folder, const std::string& corvanto,
                                    const std::map<std::string, std::string>& environment) {
  PreparedLibrary library(folder);
  if (library.complete()) {
    std::printf("using the prepared library in %s\n", library.folder_.c_str());
    return library;
  }
  std::printf("preparing a library of %d videos in %s (probing them takes a minute or more)\n", kVideos,
              library.folder_.c_str());
  std::fflush(stdout);
  library.makeVideos();
  library.probe(corvanto, environment);
  std::ofstream(library.marker_) << "videos " << kVideos << " in " << library.videos_.string() << "\n";
  return library;
}

bool PreparedLibrary::complete() const {
  // The marker has to match in full, so a changed kVideos or a moved folder leads to a new
  // preparation. The videos and data themselves are not looked at.
  return testing::readFile(marker_) == "videos " + std::to_string(kVideos) + " in " + videos_.string() + "\n";
}

void PreparedLibrary::makeVideos() const {
  // Deletes whatever the folder holds, an old marker included, so it must be a folder of the
  // library's own.
  fs::remove_all(folder_);
  fs::create_directories(videos_);
  fs::create_directories(data_);
  // One second of test pattern, a few KB; every video of the library is a copy of it (the app
  // lists a file reached by two hard links once).
  const fs::path fixture = folder_ / "fixture.mp4";
  const auto made = testing::runProcess({"/usr/bin/env", "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                         "testsrc=size=160x90:rate=25", "-t", "1", "-pix_fmt", "yuv420p", "-c:v",
                                         "libx264", "-crf", "30", fixture.string()});
  if (made.status != 0) throw std::runtime_error("ffmpeg made no fixture video:\n" + made.err);
  for (int index = 0; index < kVideos; ++index) {
    const fs::path sub = videos_ / kFolders[index % kFolders.size()];
    // Indexes 0 to 4 name the five folders in turn, so each folder exists before its first copy
    // arrives.
    if (index < int(kFolders.size())) fs::create_directories(sub);
    fs::copy_file(fixture, sub / fileName(index));
  }
}

void PreparedLibrary::probe(const std::string& corvanto, std::map<std::string, std::string> environment) const {
  // The map was passed by value, so the caller's environment keeps its own setting.
  environment["XDG_DATA_HOME"] = data_.string();
  const fs::path logs = folder_ / "probing";
  {
    MeasuredProgram app(logs, {corvanto, "--headless", "--", "--no-announce", "--no-upnp", videos_.string()}, environment);
    const auto started = std::chrono::steady_clock::now();
    auto reported = started;
    while (servedCount(app.printed()) < kVideos) {
      if (app.ended()) app.fail("ended before it served every video");
      if (std::chrono::steady_clock::now() - started > 60min) app.fail("did not probe every video within an hour");
      if (std::chrono::steady_clock::now() - reported > 30s) {
        reported = std::chrono::steady_clock::now();
        std::printf("  %s\n", lastLine(app.errors()).c_str());
        std::fflush(stdout);
      }
      std::this_thread::sleep_for(500ms);
    }
    app.stop();
  }
  // Counted only once the app has been stopped, at the end of the block above.
  long thumbnails = 0;
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    if (entry.is_regular_file() && entry.path().extension() == ".jpg") ++thumbnails;
  }
  if (thumbnails < kVideos) {
    throw std::runtime_error("the probing run served every video but left only " + std::to_string(thumbnails) +
                             " thumbnails in " + data_.string());
  }
  // Reached only on success: after a failure the logs stay until the next preparation clears the
  // folder.
  fs::remove_all(logs);
}

void PreparedLibrary::copyDataTo(const fs::path& folder) const {
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (const auto& entry : fs::recursive_directory_iterator(data_)) {
    // The iterator gives a directory before its contents, so the parent of each target already
    // exists.
    const fs::path target = folder / entry.path().lexically_relative(data_);
    if (entry.is_directory()) {
      fs::create_directories(target);
    } else if (entry.path().extension() == ".jpg") {
      // A hard link cannot cross file systems, so the target folder has to be on the same one as
      // the library.
      fs::create_hard_link(entry.path(), target);
    } else {
      fs::copy_file(entry.path(), target);
    }
  }
}

}  // namespace corvanto::bench
