#pragma once

#include "RegularFile.h"

#include <httplib.h>

#include <cstddef>
#include <memory>

namespace corvanto::httpserver {

// Streams an open file to the library's data sink, one chunk of at most 8192 bytes per call,
// from the offset the library asks for, so an answer holds one chunk in memory whatever the
// file's size. Pulled on the connection's worker thread; the file closes with the last copy.
class FileChunkProvider {
 public:
  // What the last chunk does to the connection.
  enum class AtEnd {
    // The transfer finishes normally and the connection may serve further requests.
    KeepConnection,
    // The transfer ends as cancelled, which makes the library close the connection.
    CloseConnection,
  };

  static constexpr std::size_t kChunkSize = 8192;

  FileChunkProvider(RegularFile file, AtEnd atEnd);

  // Never throws: the library's exception handler does not cover providers and the process
  // would end.
  bool operator()(std::size_t offset, std::size_t remaining, httplib::DataSink& sink) const;

 private:
  // Shared because the library copies its provider.
  std::shared_ptr<RegularFile> file_;
  AtEnd atEnd_;
};

}  // namespace corvanto::httpserver
