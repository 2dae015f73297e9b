/*
 * Turns the record's items into a flat list of objects that refer to each other by index. Videos
 * are collected first and their subtitles attached; folder containers and items are then appended,
 * followed by the two collected lists, and finally folders are sorted and digests taken. Items
 * point straight into the tree's vector of videos, so that vector must have its final size before
 * the first item is made. Lookup by id goes through a map from id to index.
 */
#include "MediaTree.h"

#include "modules/httpserver/MediaItems.h"

#include "platform/foundation/Path.h"
#include "platform/foundation/ScriptPath.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace corvanto::upnp {

namespace {

using foundation::Value;

// A number of the record, or null, as a double; null reads as 0.
double numberOf(const Value& number) { return number.is_number() ? number.get<double>() : 0; }

// 64-bit FNV-1a, continued from `hash` so that several texts can be chained. The closing 0xff step
// marks where a text ends: "ab" then "c" gives another input than "a" then "bc". The order of the
// calls counts too.
std::uint64_t mix(std::uint64_t hash, std::string_view text) {
  for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return (hash ^ 0xff) * 0x100000001b3ULL;
}

constexpr std::uint64_t kDigestSeed = 0xcbf29ce484222325ULL;

std::string folderId(const std::string& path) {
  // "F", 16 hex digits and the terminator take 18 bytes.
  char id[24];
  std::snprintf(id, sizeof id, "F%016llx", static_cast<unsigned long long>(mix(kDigestSeed, path)));
  return id;
}

// "/media/" and "/media" become the same map key and folder id; "/" alone stays as it is.
std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

TvVideo videoOf(const httpserver::MediaItem& item, const std::string& path) {
  TvVideo video;
  video.fileName = httpserver::requestName(item.videopath);
  if (!item.posterpathreal.empty()) video.thumbnailName = httpserver::requestName(item.posterpath);
  video.title = item.title;
  if (video.title.empty()) video.title = foundation::displayName(video.fileName);
  // Clamped before the cast, since converting a negative double to an unsigned type is undefined.
  video.size = static_cast<std::uint64_t>(std::max(0.0, numberOf(item.size)));
  video.duration = std::max(0.0, numberOf(item.duration));
  video.width = static_cast<int>(numberOf(item.width));
  video.height = static_cast<int>(numberOf(item.height));
  video.added = static_cast<std::int64_t>(numberOf(item.added));
  struct stat status {};
  // When stat fails, `modified` keeps its 0 and the video is still listed.
  if (::stat(path.c_str(), &status) == 0) video.modified = status.st_mtim.tv_sec;
  return video;
}

MediaObject containerObject(std::string id, std::string title) {
  MediaObject object;
  object.id = std::move(id);
  object.title = std::move(title);
  object.container = true;
  return object;
}

// Keeps the address of `video`, not a copy, so pass an element of the tree's own vector and never
// a temporary.
MediaObject itemObject(std::string id, const TvVideo& video, std::string refId = {}) {
  MediaObject object;
  object.id = std::move(id);
  object.title = video.title;
  object.video = &video;
  object.refId = std::move(refId);
  return object;
}

// The video's number as its file name has it ("00000003.mp4": "00000003").
std::string videoKey(const TvVideo& video) { return video.fileName.substr(0, video.fileName.find('.')); }

}  // namespace

// Digit runs are compared as text, by length and then digit by digit, so no run is too long for a
// number type. "Part 2" comes before "Part 10" because its run has one digit against two.
bool naturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const auto ca = static_cast<unsigned char>(a[i]);
    const auto cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      std::size_t endA = i;
      std::size_t endB = j;
      while (endA < a.size() && std::isdigit(static_cast<unsigned char>(a[endA]))) ++endA;
      while (endB < b.size() && std::isdigit(static_cast<unsigned char>(b[endB]))) ++endB;
      // Leading zeros are skipped but the last digit stays, so "000" counts as "0" and "007"
      // equals "7".
      std::size_t startA = i;
      std::size_t startB = j;
      while (startA + 1 < endA && a[startA] == '0') ++startA;
      while (startB + 1 < endB && b[startB] == '0') ++startB;
      const std::string_view runA = a.substr(startA, endA - startA);
      const std::string_view runB = b.substr(startB, endB - startB);
      if (runA.size() != runB.size()) return runA.size() < runB.size();
      if (runA != runB) return runA < runB;
      i = endA;
      j = endB;
      continue;
    }
    const int la = std::tolower(ca);
    const int lb = std::tolower(cb);
    if (la != lb) return la < lb;
    ++i;
    ++j;
  }
  // At least one name is used up here, and the one with nothing left comes first. If both are,
  // bytes decide: "a01" comes before "a1", so only identical names compare as equal.
  if ((a.size() - i) != (b.size() - j)) return a.size() - i < b.size() - j;
  return a < b;
}

std::shared_ptr<const MediaTree> MediaTree::make(const Value& record, const std::vector<std::string>& folders,
                                                 const Value* formats) {
  auto tree = std::make_shared<MediaTree>();
  std::vector<std::string> paths;
  const httpserver::MediaRecord read = httpserver::mediaRecordOf(record);
  for (const httpserver::MediaItem& item : read.items) {
    std::string path = foundation::filePathOf(item.videopathreal);
    if (!path.starts_with('/')) continue;
    TvVideo video = videoOf(item, path);
    if (video.fileName.empty()) continue;
    tree->videos_.push_back(std::move(video));
    // Pushed together with the video, so that paths[i] belongs to videos_[i] in the loops below.
    paths.push_back(std::move(path));
  }
  const httpserver::SubtitleIndex subtitles(paths, formats);
  for (std::size_t i = 0; i < paths.size(); ++i) tree->videos_[i].subtitles = subtitles.of(paths[i]);

  auto& objects = tree->objects_;
  auto add = [&](MediaObject object) {
    const std::size_t index = objects.size();
    // emplace keeps the first object under an id; a later one with the same id is still listed by
    // its parent, but lookup gives the first.
    tree->byId_.emplace(object.id, index);
    objects.push_back(std::move(object));
    return index;
  };
  auto addChild = [&](std::size_t parent, MediaObject object) {
    object.parentId = objects[parent].id;
    const std::size_t index = add(std::move(object));
    // The parent is looked up again by index, because adding the child may have reallocated the
    // vector and left a reference dangling.
    objects[parent].children.push_back(index);
    return index;
  };
  MediaObject rootObject = containerObject(kRootId, "root");
  rootObject.parentId = "-1";
  const std::size_t root = add(std::move(rootObject));

  // Folder containers by path without trailing slash, which keeps a folder from being made twice.
  // The root and the two collected lists are not in it, so the sorting further down leaves their
  // order alone.
  std::map<std::string, std::size_t> containerByPath;
  std::vector<std::string> roots;
  for (const std::string& folder : folders) {
    std::string path = withoutTrailingSlashes(folder);
    if (!path.starts_with('/') || containerByPath.contains(path)) continue;
    containerByPath[path] = addChild(root, containerObject(folderId(path), foundation::lastPathComponent(path)));
    roots.push_back(std::move(path));
  }
  // A folder of the tree, made with those above it up to its library folder.
  auto containerFor = [&](const std::string& folder, const std::string& libraryFolder, auto& self) -> std::size_t {
    if (const auto found = containerByPath.find(folder); found != containerByPath.end()) return found->second;
    // Parents are made before their children. With library folder "/m" and a video in "/m/a/b",
    // the calls climb to "/m", which is found, then make "/m/a" and "/m/a/b" on the way back. A
    // folder no longer than its library folder goes directly under the root, which ends the climb.
    const std::size_t parent = folder.size() <= libraryFolder.size()
                                   ? root
                                   : self(foundation::stringByDeletingLastPathComponent(folder), libraryFolder, self);
    const std::size_t index =
        addChild(parent, containerObject(folderId(folder), foundation::lastPathComponent(folder)));
    containerByPath[folder] = index;
    return index;
  };
  for (std::size_t i = 0; i < tree->videos_.size(); ++i) {
    const TvVideo& video = tree->videos_[i];
    const std::string folder = foundation::stringByDeletingLastPathComponent(paths[i]);
    // The innermost library folder holding it; a video outside them all has its own folder.
    std::string libraryFolder;
    for (const std::string& candidate : roots) {
      // The added slash keeps "/media2" from counting as inside "/media"; "/" already ends with
      // one.
      const bool inside = folder == candidate || folder.starts_with(candidate == "/" ? candidate : candidate + "/");
      if (inside && candidate.size() > libraryFolder.size()) libraryFolder = candidate;
    }
    if (libraryFolder.empty()) libraryFolder = folder;
    const std::size_t parent = containerFor(folder, libraryFolder, containerFor);
    // The prefixes V, A and R keep the ids of one video's three possible items apart.
    addChild(parent, itemObject("V" + videoKey(video), video));
  }

  const std::size_t all = addChild(root, containerObject(kAllVideosId, "All videos"));
  const std::size_t recent = addChild(root, containerObject(kRecentlyAddedId, "Recently added"));
  std::vector<const TvVideo*> byTitle;
  for (const TvVideo& video : tree->videos_) byTitle.push_back(&video);
  std::stable_sort(byTitle.begin(), byTitle.end(),
                   [](const TvVideo* a, const TvVideo* b) { return naturalLess(a->title, b->title); });
  for (const TvVideo* video : byTitle) {
    addChild(all, itemObject("A" + videoKey(*video), *video, "V" + videoKey(*video)));
  }
  // Starting from the title order, the stable sort leaves videos added at the same moment sorted
  // by title.
  std::vector<const TvVideo*> newest = byTitle;
  std::stable_sort(newest.begin(), newest.end(), [](const TvVideo* a, const TvVideo* b) { return a->added > b->added; });
  // Only ever shrinks: 120 videos are cut to 50, while 12 stay 12, so no null pointers are
  // appended.
  newest.resize(std::min(newest.size(), kRecentlyAddedCount));
  for (const TvVideo* video : newest) {
    addChild(recent, itemObject("R" + videoKey(*video), *video, "V" + videoKey(*video)));
  }

  // Folders list their folders first, then their videos, each in natural order.
  for (auto& [path, index] : containerByPath) {
    auto& children = objects[index].children;
    // Only the indexes move; the objects stay in place, so the id map and the other containers'
    // indexes remain valid.
    std::stable_sort(children.begin(), children.end(), [&](std::size_t a, std::size_t b) {
      if (objects[a].container != objects[b].container) return objects[a].container;
      return naturalLess(objects[a].title, objects[b].title);
    });
  }

  // Runs after the sorting, because the digest depends on the order of the children. A subfolder
  // contributes just its id and title, so a new video in "/m/a" changes the digest of "/m/a" but
  // not that of "/m".
  for (MediaObject& object : objects) {
    if (!object.container) continue;
    std::uint64_t digest = mix(kDigestSeed, object.title);
    for (const std::size_t child : object.children) {
      const MediaObject& entry = objects[child];
      digest = mix(digest, entry.id);
      digest = mix(digest, entry.title);
      if (!entry.video) continue;
      // The colons keep size 12 with date 3 apart from size 1 with date 23.
      digest = mix(digest, std::to_string(entry.video->size) + ':' + std::to_string(entry.video->modified) + ':' +
                               entry.video->thumbnailName);
      for (const auto& subtitle : entry.video->subtitles) digest = mix(digest, subtitle.name);
    }
    object.digest = digest;
  }
  return tree;
}

// Null for an unknown id; otherwise the pointer is good for as long as the tree lives.
const MediaObject* MediaTree::find(std::string_view id) const {
  const auto found = byId_.find(std::string(id));
  return found == byId_.end() ? nullptr : &objects_[found->second];
}

}  // namespace corvanto::upnp
