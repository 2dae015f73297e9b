#include "FileAnswer.h"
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
    const auto record = videoListInfo();
    const auto videoPath =
        findItemPath(record.get(), &MediaItem::videopath, &MediaItem::videopathreal, requestName(req.path), MatchOrder::First);
    auto file = videoPath ? RegularFile::open(*videoPath) : std::nullopt;
    if (!file) {
      res.status = 404;
      return;
    }

    // HEAD answers carry it from the library; GET answers say the same.
    res.set_header("Accept-Ranges", "bytes");
    const std::uint64_t length = file->length();
    // The library has parsed the Range header before routing, refusing an invalid one with 416.
    switch (settleRequestedRanges(req, res, length)) {
      case RequestedRanges::Unsatisfiable:
        return;
      case RequestedRanges::None:
        if (length == 0) {
          res.set_content("", "application/octet-stream");
          return;
        }
        answerWithWholeFile(const_cast<httplib::Request&>(req).ranges, res, length);
        break;
      case RequestedRanges::Several:
        answerWithWholeFile(const_cast<httplib::Request&>(req).ranges, res, length);
        break;
      case RequestedRanges::One:
        break;
    }
    // Clients rely on a video answer ending its connection.
    res.set_content_provider(length, "application/octet-stream",
                             FileChunkProvider(std::move(*file), FileChunkProvider::AtEnd::CloseConnection));
  };
}

}  // namespace corvanto::httpserver
