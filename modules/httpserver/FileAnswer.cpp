#include "FileAnswer.h"

#include "ByteRanges.h"
#include "FileChunkProvider.h"

#include <utility>
#include <vector>

namespace corvanto::httpserver {

void answerWithFile(const httplib::Request& req, httplib::Response& res, RegularFile file,
                    const std::string& contentType) {
  const std::uint64_t length = file.length();
  // The library answers from the request's own range list, which it neither shortens to the
  // file nor serves correctly with several ranges; it is set to what is served.
  auto& requestRanges = const_cast<httplib::Request&>(req).ranges;
  if (!requestRanges.empty()) {
    const std::vector<ByteRange> satisfiable = satisfiableRanges(requestRanges, length);
    if (satisfiable.empty()) {
      res.status = 416;
      res.set_header("Content-Range", "bytes */" + std::to_string(length));
      return;
    }
    if (satisfiable.size() == 1) {
      const ByteRange& range = satisfiable.front();
      requestRanges = {{static_cast<ssize_t>(range.offset), static_cast<ssize_t>(range.offset + range.length - 1)}};
    } else {
      requestRanges.clear();
    }
  }
  // The library takes no provider for an empty body.
  if (length == 0) {
    res.set_content("", contentType);
    return;
  }
  res.set_content_provider(length, contentType,
                           FileChunkProvider(std::move(file), FileChunkProvider::AtEnd::KeepConnection));
}

}  // namespace corvanto::httpserver
