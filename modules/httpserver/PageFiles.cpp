/*
 * Reads the web page's files from one folder into a map keyed by file name, each with its content
 * type and entity tag, and looks them up there. The file's extension decides whether it is taken
 * at all. Subfolders are not entered, and a file that cannot be used is skipped without ending the
 * load.
 */
#include "PageFiles.h"

#include "PageAnswer.h"

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Path.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace corvanto::httpserver {

namespace {

// 1 << 20 is 1048576 bytes; a file of exactly that size is still taken.
constexpr std::uintmax_t kLargestFile = 1 << 20;

std::string contentTypeOf(const std::string& name) {
  const std::string extension = foundation::pathExtension(name);
  if (extension == "html") return "text/html; charset=utf-8";
  if (extension == "css") return "text/css; charset=utf-8";
  if (extension == "js") return "text/javascript; charset=utf-8";
  if (extension == "svg") return "image/svg+xml";
  if (extension == "png") return "image/png";
  // An empty type marks a file the page does not serve, and load skips it.
  return {};
}

}  // namespace

std::string PageFiles::bundledFolder() {
  return foundation::stringByAppendingPathComponent(foundation::Bundle::mainBundle().resourcePath(), "web");
}

PageFiles PageFiles::load(const std::string& folder) {
  PageFiles page;
  std::error_code error;
  // The error-code forms do not throw: a folder that cannot be opened gives no entries, and a
  // failure midway keeps the files read so far.
  for (std::filesystem::directory_iterator entries(folder, error), end; !error && entries != end;
       entries.increment(error)) {
    const auto& entry = *entries;
    const std::string name = entry.path().filename().string();
    std::string contentType = contentTypeOf(name);
    std::error_code unreadable;
    // If the size cannot be read, file_size returns the largest uintmax_t value, so this same
    // comparison skips the file.
    if (contentType.empty() || !entry.is_regular_file(unreadable) || entry.file_size(unreadable) > kLargestFile) {
      continue;
    }
    std::ifstream in(entry.path(), std::ios::binary);
    std::string body{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file that failed to open is skipped here instead of being held as an empty body.
    if (!in.good() && !in.eof()) continue;
    // The tag has to be made before the body is moved into the map.
    std::string etag = entityTag(body);
    page.files_.emplace(name, PageFile{std::move(body), std::move(contentType), std::move(etag)});
  }
  return page;
}

const PageFile* PageFiles::find(const std::string& name) const {
  const auto file = files_.find(name);
  return file == files_.end() ? nullptr : &file->second;
}

}  // namespace corvanto::httpserver
