#include "ByteRanges.h"
#include "FileChunkProvider.h"
#include "KestiHttpServerInner.h"
#include "MediaItems.h"
#include "RegularFile.h"

namespace corvanto::httpserver {

namespace {

// The answer to a request without a usable single range: 206 over the whole file, in the
// shape clients already expect, "Content-Range" included twice (the library adds its own).
void answerWithWholeFile(httplib::Ranges& requestRanges, httplib::Response& res, std::uint64_t length) {
  const std::string contentRange = "bytes 0-" + std::to_string(length - 1) + "/" + std::to_string(length);
  requestRanges = {{0, static_cast<ssize_t>(length - 1)}};
  res.status = 206;
  res.set_header("Connection", "Keep-Alive");
  res.set_header("Content-Transfer-Encoding", "binary");
  res.set_header("Content-Range", contentRange);
}

}  // namespace

// "/video/<name>": the file of the first item whose "videopath" ends with the name, by range.
httplib::Server::Handler KestiHttpServerInner::prepareForFecthVideoInterface() {
  return [this](const httplib::Request& req, httplib::Response& res) {
    // The library has parsed the Range header before routing, refusing an invalid one with 416.
    const httplib::Ranges ranges = req.ranges;

    const auto record = videoListInfo();
    const auto videoPath =
        findItemPath(record.get(), "videopath", "videopathreal", requestName(req.path), MatchOrder::First);
    auto file = videoPath ? RegularFile::open(*videoPath) : std::nullopt;
    if (!file) {
      res.status = 404;
      return;
    }

    // HEAD answers carry it from the library; GET answers say the same.
    res.set_header("Accept-Ranges", "bytes");
    const std::uint64_t length = file->length();
    // The library answers from the request's own range list, which it neither shortens to the
    // file nor serves correctly with several ranges; the handler sets it to what is served.
    auto& requestRanges = const_cast<httplib::Request&>(req).ranges;
    if (ranges.empty()) {
      if (length == 0) {
        res.set_content("", "application/octet-stream");
        return;
      }
      answerWithWholeFile(requestRanges, res, length);
    } else {
      const std::vector<ByteRange> satisfiable = satisfiableRanges(ranges, length);
      if (satisfiable.empty()) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(length));
        return;
      }
      if (satisfiable.size() == 1) {
        const ByteRange& range = satisfiable.front();
        requestRanges = {{static_cast<ssize_t>(range.offset), static_cast<ssize_t>(range.offset + range.length - 1)}};
      } else {
        answerWithWholeFile(requestRanges, res, length);
      }
    }
    // Clients rely on a video answer ending its connection.
    res.set_content_provider(length, "application/octet-stream",
                             FileChunkProvider(std::move(*file), FileChunkProvider::AtEnd::CloseConnection));
  };
}

}  // namespace corvanto::httpserver
