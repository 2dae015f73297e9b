/*
 * Pairs videos with the subtitle files lying beside them. The index constructor does the disk
 * work: it groups the videos by folder, lists each folder through subtitlesInFolder and shares the
 * result out among that folder's videos, so a later lookup with of() touches no files.
 * subtitlesOfVideo takes the same route for a single video, building a temporary index from the
 * record's videos in that one folder.
 */
#include "SubtitleFiles.h"

#include "MediaItems.h"
#include "RegularFile.h"

#include "platform/foundation/FileManager.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

#include <algorithm>
#include <map>

namespace corvanto::httpserver {

namespace {

// The strict size test keeps the index in range, and the "." test keeps longer names apart: for
// "Film.mp4" the stem is "Film", so "Film.en.srt" fits but "Film2.srt" does not. A video without
// an extension is its own stem, as substr takes the whole name when rfind finds nothing.
bool belongsTo(const std::string& subtitleName, const std::string& videoPath) {
  const std::string videoFile = foundation::lastPathComponent(videoPath);
  const std::string stem = videoFile.substr(0, videoFile.rfind('.'));
  return subtitleName.size() > stem.size() && subtitleName.starts_with(stem) && subtitleName[stem.size()] == '.';
}

std::vector<SubtitleFile> subtitlesInFolder(const std::string& folder, const foundation::Value* formats) {
  std::vector<SubtitleFile> subtitles;
  for (const auto& entry : foundation::FileManager::contentsOfDirectoryAtPath(folder).value_or(
           std::vector<foundation::FileManager::Entry>{})) {
    if (entry.isDirectory || admittingSubtitleFormats(formats, entry.name) == 0) continue;
    if (auto path = regularFileInFolder(folder, entry.name)) subtitles.push_back({entry.name, std::move(*path)});
  }
  // Listing order is not relied on; TvVideoEndpoint offers the first entry as the caption file, so
  // the order has to be stable.
  std::sort(subtitles.begin(), subtitles.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return subtitles;
}

// of() returns a reference, so its empty answer must outlive the call.
const std::vector<SubtitleFile> kNone;

}  // namespace

SubtitleIndex::SubtitleIndex(const std::vector<std::string>& videoPaths, const foundation::Value* formats) {
  std::map<std::string, std::vector<const std::string*>> videosByFolder;
  for (const std::string& path : videoPaths) {
    // The pointers refer into videoPaths and are used only within this constructor.
    videosByFolder[foundation::stringByDeletingLastPathComponent(path)].push_back(&path);
  }
  for (const auto& [folder, videos] : videosByFolder) {
    const auto subtitles = subtitlesInFolder(folder, formats);
    if (subtitles.empty()) continue;
    for (const std::string* video : videos) {
      auto& own = byVideo_[*video];
      for (const SubtitleFile& subtitle : subtitles) {
        if (videos.size() == 1 || belongsTo(subtitle.name, *video)) own.push_back(subtitle);
      }
    }
  }
}

const std::vector<SubtitleFile>& SubtitleIndex::of(const std::string& videoPath) const {
  const auto found = byVideo_.find(videoPath);
  return found == byVideo_.end() ? kNone : found->second;
}

std::vector<std::string> videoPathsOf(const MediaRecord* record) {
  std::vector<std::string> paths;
  if (!record) return paths;
  for (const MediaItem& item : record->items) {
    std::string path = foundation::filePathOf(item.videopathreal);
    if (path.starts_with('/')) paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<SubtitleFile> subtitlesOfVideo(const MediaRecord* record, const foundation::Value* formats,
                                           const std::string& videoPath) {
  const std::string folder = foundation::stringByDeletingLastPathComponent(videoPath);
  // The whole folder's videos go in, not just the one asked for: the index gives a lone video
  // every subtitle in its folder, whatever the names.
  std::vector<std::string> neighbours;
  for (std::string& path : videoPathsOf(record)) {
    if (foundation::stringByDeletingLastPathComponent(path) == folder) neighbours.push_back(std::move(path));
  }
  if (std::find(neighbours.begin(), neighbours.end(), videoPath) == neighbours.end()) return {};
  // The result is copied out before the temporary index is destroyed.
  return SubtitleIndex(neighbours, formats).of(videoPath);
}

}  // namespace corvanto::httpserver
