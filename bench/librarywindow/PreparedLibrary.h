#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace corvanto::bench {

// A library of short test-pattern videos with titles of words and numbers in a few sub-folders,
// together with the app data of a headless corvanto run that probed them all, so that a run
// given both starts from cached probes. It is kept between runs of the benchmark, because
// probing 10,000 files takes a minute or more; the app keys its probes by path, so it stays where it is.
class PreparedLibrary {
 public:
  static constexpr int kVideos = 10000;
  // Typed into the search, it keeps the titles whose number holds a 7: 3,439 of them.
  static constexpr const char* kSearchKey = "7";
  static constexpr int kMatchingTitles = 3439;

  // The library in `folder` when an earlier run completed it there; otherwise makes it anew,
  // probing with `corvanto` run headless in `environment` (HOME and XDG folders of the bench).
  static PreparedLibrary at(const std::filesystem::path& folder, const std::string& corvanto,
                            const std::map<std::string, std::string>& environment);

  const std::filesystem::path& videos() const { return videos_; }
  // Copies the app data into `folder` for one run, which may then change it freely: the
  // thumbnails are hard links, everything else a copy.
  void copyDataTo(const std::filesystem::path& folder) const;

 private:
  explicit PreparedLibrary(const std::filesystem::path& folder);
  bool complete() const;
  void makeVideos() const;
  void probe(const std::string& corvanto, std::map<std::string, std::string> environment) const;

  std::filesystem::path folder_;
  std::filesystem::path videos_;
  std::filesystem::path data_;
  std::filesystem::path marker_;
};

}  // namespace corvanto::bench
