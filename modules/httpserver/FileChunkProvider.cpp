/*
 * Copies a file to the library's sink piece by piece, the return value telling the library whether
 * to go on.
 */
#include "FileChunkProvider.h"

#include <algorithm>
#include <utility>

namespace corvanto::httpserver {

FileChunkProvider::FileChunkProvider(RegularFile file, AtEnd atEnd)
    : file_(std::make_shared<RegularFile>(std::move(file))), atEnd_(atEnd) {}

bool FileChunkProvider::operator()(std::size_t offset, std::size_t remaining, httplib::DataSink& sink) const {
  try {
    const std::size_t count = std::min(kChunkSize, remaining);
    char buffer[kChunkSize];
    if (!file_->readAt(buffer, count, offset)) return false;
    sink.write(buffer, count);
    // Otherwise this chunk was the last: 20000 bytes go out as 8192, 8192 and 3616.
    if (remaining > kChunkSize) return true;
    file_->close();
    return atEnd_ == AtEnd::KeepConnection;
  } catch (...) {
    return false;
  }
}

}  // namespace corvanto::httpserver
