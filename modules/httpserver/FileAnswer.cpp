/*
 * Turns a request's Range header into a 416 or into a body streamed from an open file.
 * answerWithFile first has settleRequestedRanges narrow the request's own range list, then gives
 * the library the file's full length and a provider; the library sends whatever range is left in
 * that list.
 */
#include "FileAnswer.h"

#include "ByteRanges.h"
#include "FileChunkProvider.h"

#include <utility>
#include <vector>

namespace corvanto::httpserver {

RequestedRanges settleRequestedRanges(const httplib::Request& req, httplib::Response& res, std::uint64_t length) {
  auto& requestRanges = const_cast<httplib::Request&>(req).ranges;
  if (requestRanges.empty()) return RequestedRanges::None;
  const std::vector<ByteRange> satisfiable = satisfiableRanges(requestRanges, length);
  if (satisfiable.empty()) {
    res.status = 416;
    res.set_header("Content-Range", "bytes */" + std::to_string(length));
    return RequestedRanges::Unsatisfiable;
  }
  if (satisfiable.size() > 1) return RequestedRanges::Several;
  const ByteRange& range = satisfiable.front();
  // The library's pairs name the first and last byte, both included, hence the minus one: offset
  // 100 with length 50 becomes {100, 149}.
  requestRanges = {{static_cast<ssize_t>(range.offset), static_cast<ssize_t>(range.offset + range.length - 1)}};
  return RequestedRanges::One;
}

void answerWithFile(const httplib::Request& req, httplib::Response& res, RegularFile file,
                    const std::string& contentType) {
  const std::uint64_t length = file.length();
  switch (settleRequestedRanges(req, res, length)) {
    case RequestedRanges::Unsatisfiable:
      return;
    case RequestedRanges::Several:
      // With the list emptied the library sees a plain request and sends the whole file.
      const_cast<httplib::Request&>(req).ranges.clear();
      break;
    case RequestedRanges::None:
    case RequestedRanges::One:
      break;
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
