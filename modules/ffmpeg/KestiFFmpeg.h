#pragma once

#include "modules/host/Module.h"
#include "platform/dispatch/SerialQueue.h"

#include <memory>
#include <string>
#include <vector>

namespace corvanto::modules {

// The video info module: probes a local video through libKestiFFmpeg and keeps its JPEG
// thumbnail in <application-support>/<bundle id>/defaultUser/Video/thumbnail.
class KestiFFmpeg final : public host::Module {
 public:
  static constexpr const char* kErrorDomain = "com.kesti.corvanto.KestiFFmpeg";

  KestiFFmpeg();
  ~KestiFFmpeg() override;

  std::shared_ptr<dispatch::Queue> methodQueue() const override { return methodNnvokedQueue; }
  std::vector<host::Method> methods() override;

  const std::string& imageSaveDirectory() const { return imageSaveDirectory_; }

  // Settles with the nine-key video record, or rejects "-101" (no such video), "-102" (no
  // thumbnail) or "-103" (no thumbnail because the thumbnails' disk is full or read-only: a
  // failure that passes).
  void fetchVideoInfo(const host::Value& params, const host::Promise& promise) const;

 private:
  // methodNnvokedQueue keeps the spelling the module family has always used.
  std::shared_ptr<dispatch::SerialQueue> methodNnvokedQueue;
  std::string imageSaveDirectory_;
};

}  // namespace corvanto::modules
