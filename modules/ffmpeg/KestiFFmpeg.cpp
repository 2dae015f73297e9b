/*
 * Offers scripts one asynchronous method that probes a local video and writes its thumbnail into
 * the module's storage folder. A request first has its path and thumbnail name checked, then an
 * old thumbnail of that name is removed, and the native library is loaded and called. The promise
 * is resolved with a record of the video, or rejected with a code that tells apart a missing
 * video, a failed thumbnail, a folder that cannot be written and a library that cannot be loaded.
 */
#include "KestiFFmpeg.h"

#include "KestiFFmpegLibrary.h"
#include "VideoInfoParams.h"

#include "modules/host/ModuleRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Path.h"
#include "platform/foundation/Url.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

namespace corvanto::modules {
namespace {

using foundation::FileManager;

// A thumbnail lies directly in the folder: a name that would reach outside it, or name the
// folder itself, is never removed or written.
bool namesAFileInTheFolder(const std::string& name) {
  // The slash test alone would let "." and ".." through, since neither holds a slash.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

void rejectMissingVideo(const host::Promise& promise, const std::string& path) {
  promise.reject(
      host::makeRejection(KestiFFmpeg::kErrorDomain, -101, "video is not exist in: " + path));
}

// Less room than this on the thumbnails' disk and a thumbnail may not fit.
constexpr unsigned long long kRoomForAThumbnail = 1024 * 1024;

// Why no thumbnail can be written into the folder now, when that is so: a full or read-only
// disk passes, unlike a file that is no video, so the script tries again later.
std::optional<std::string> folderCannotTakeThumbnails(const std::string& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return std::strerror(errno);
  if ((disk.f_flag & ST_RDONLY) != 0) return std::strerror(EROFS);
  // f_bavail counts blocks open to unprivileged users, in units of f_frsize: 200 blocks of 4096
  // bytes are 819,200, too few, while 256 are exactly enough.
  const bool noBlocks = static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < kRoomForAThumbnail;
  // Some file systems have no fixed number of inodes and report 0 in total, so zero free ones mean
  // a full disk only when the total is positive.
  const bool noInodes = disk.f_files > 0 && disk.f_favail == 0;
  if (noBlocks || noInodes) return std::strerror(ENOSPC);
  return std::nullopt;
}

// Every probe fails this way until the installation is mended: a failure of no video.
void rejectUnloadableLibrary(const host::Promise& promise, const std::string& reason) {
  promise.reject(host::makeRejection(KestiFFmpeg::kErrorDomain, -104, "cannot load KestiFFmpeg: " + reason));
}

void rejectThumbnailFailure(const host::Promise& promise, const std::string& path) {
  promise.reject(host::makeRejection(KestiFFmpeg::kErrorDomain, -102,
                                           "fetch video: " + path + " thumbnail failed"));
}

}  // namespace

KestiFFmpeg::KestiFFmpeg()
    : methodNnvokedQueue(dispatch::makeSerialQueue("com.kesti.corvanto.KestiFFmpeg.methods")),
      imageSaveDirectory_(foundation::createStorageDirectoryPath("defaultUser/Video/thumbnail")) {}

KestiFFmpeg::~KestiFFmpeg() { foundation::systemLog("KestiFFmpeg::~KestiFFmpeg"); }

std::vector<host::Method> KestiFFmpeg::methods() {
  // The handler holds a bare this, so the module must outlive every call to it.
  return {host::asyncMethod("fetchVideoInfo", {{"params", host::ArgumentKind::Object, true}},
                            [this](const host::Arguments& arguments, host::Promise promise) {
                              fetchVideoInfo(arguments.at(0), promise);
                            })};
}

void KestiFFmpeg::fetchVideoInfo(const host::Value& params, const host::Promise& promise) const {
  const VideoInfoParams request = VideoInfoParams::from(params);
  const auto url =
      request.videoPath ? foundation::Url::urlWithString(*request.videoPath) : std::nullopt;
  // With no parsed URL there is no path to show, so the message carries the literal text "(null)".
  if (!url) return rejectMissingVideo(promise, "(null)");
  const std::string& videoPath = url->path();
  if (!FileManager::fileExistsAtPath(videoPath)) return rejectMissingVideo(promise, videoPath);

  // A size that cannot be read is reported as 0 and does not fail the request.
  const std::uint64_t videoSize = FileManager::fileSizeAtPath(videoPath).value_or(0);
  const std::string thumbnailName =
      request.thumbnailName.value_or(foundation::lastPathComponent(videoPath));
  if (!namesAFileInTheFolder(thumbnailName)) return rejectThumbnailFailure(promise, videoPath);
  const std::string thumbnailPath =
      foundation::stringByAppendingPathComponent(imageSaveDirectory_, thumbnailName);
  // Removed before the probe, so that after a failure an earlier picture of this name is not taken
  // for the new one.
  if (FileManager::fileExistsAtPath(thumbnailPath)) FileManager::removeItemAtPath(thumbnailPath);

  std::int64_t duration = 0;
  int videoWidth = 0;
  int videoHeight = 0;
  std::string loadError;
  // The library is tried once per process and the outcome kept, so after a failed load later
  // requests get the same reason.
  const auto getVideoInfo = KestiFFmpegLibrary::getVideoInfo(loadError);
  if (!getVideoInfo) return rejectUnloadableLibrary(promise, loadError);
  const int result = getVideoInfo(
      videoPath.c_str(), thumbnailPath.c_str(), request.thumbnailWidth, request.thumbnailHeight,
      request.thumbnailQuality, &duration, &videoWidth, &videoHeight);
  if (result != 0) {
    // The probe returns -1 whatever went wrong, so the folder is examined afterwards to find a
    // cause. A damaged video on a full disk is therefore also reported as -103.
    if (const auto reason = folderCannotTakeThumbnails(imageSaveDirectory_)) {
      return promise.reject(host::makeRejection(KestiFFmpeg::kErrorDomain, -103,
                                                "cannot write the thumbnail of " + videoPath + ": " + *reason));
    }
    return rejectThumbnailFailure(promise, videoPath);
  }

  // The script reads "thunbnailName" spelled so.
  promise.resolve(host::Value{
      {"videoPath", videoPath},
      {"videoWidth", videoWidth},
      {"videoHeight", videoHeight},
      {"videoDuration", duration},
      {"videoSize", videoSize},
      {"thunbnailName", thumbnailName},
      {"thumbnailPath", thumbnailPath},
      {"thumbnailWidth", request.thumbnailWidth > 0 ? request.thumbnailWidth : videoWidth},
      {"thumbnailHeight", request.thumbnailHeight > 0 ? request.thumbnailHeight : videoHeight},
  });
}

CORVANTO_EXPORT_MODULE(KestiFFmpeg);

}  // namespace corvanto::modules
