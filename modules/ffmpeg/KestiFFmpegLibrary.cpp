#include "KestiFFmpegLibrary.h"

#include <dlfcn.h>

#include <string>
#include <vector>

namespace corvanto::modules {
namespace {

constexpr const char* kLibraryName = "libKestiFFmpeg.so.1";

struct Loaded {
  KestiFFmpegLibrary::GetVideoInfo getVideoInfo = nullptr;
  std::string error;
};

// The folders the executable's own libraries are looked for in, its runpath's $ORIGIN expanded.
// Asked of the executable itself: a sanitizer's dlopen looks from the sanitizer's library, whose
// runpath knows nothing of ours.
std::vector<std::string> executableSearchPath() {
  void* executable = ::dlopen(nullptr, RTLD_NOW);
  if (!executable) return {};
  std::vector<std::string> folders;
  Dl_serinfo size;
  if (::dlinfo(executable, RTLD_DI_SERINFOSIZE, &size) == 0) {
    std::vector<Dl_serinfo> buffer((size.dls_size + sizeof(Dl_serinfo) - 1) / sizeof(Dl_serinfo));
    Dl_serinfo* info = buffer.data();
    info->dls_size = size.dls_size;
    info->dls_cnt = size.dls_cnt;
    if (::dlinfo(executable, RTLD_DI_SERINFO, info) == 0) {
      for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    }
  }
  ::dlclose(executable);
  return folders;
}

// Stays loaded for the life of the process, as a linked library would.
Loaded load() {
  Loaded loaded;
  void* library = nullptr;
  for (const std::string& folder : executableSearchPath()) {
    if ((library = ::dlopen((folder + "/" + kLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL))) break;
  }
  if (!library) library = ::dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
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
