#include "KestiFFmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace corvanto::modules {
namespace {

constexpr const char* kLibraryName = "libKestiFFmpeg.so.1";

struct Loaded {
  KestiFFmpegLibrary::GetVideoInfo getVideoInfo = nullptr;
  std::string error;
};

// Stays loaded for the life of the process, as a linked library would.
Loaded load() {
  Loaded loaded;
  void* library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* reason = ::dlerror();
    loaded.error = reason ? reason : std::string("cannot load ") + kLibraryName;
    return loaded;
  }
  loaded.getVideoInfo = reinterpret_cast<KestiFFmpegLibrary::GetVideoInfo>(::dlsym(library, "kesti_get_video_info"));
  if (!loaded.getVideoInfo) loaded.error = std::string(kLibraryName) + " has no kesti_get_video_info";
  return loaded;
}

}  // namespace

KestiFFmpegLibrary::GetVideoInfo KestiFFmpegLibrary::getVideoInfo(std::string& error) {
  static const Loaded loaded = load();
  error = loaded.error;
  return loaded.getVideoInfo;
}

}  // namespace corvanto::modules
