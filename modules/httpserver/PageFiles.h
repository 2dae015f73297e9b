#pragma once

#include <map>
#include <string>

namespace corvanto::httpserver {

// One file of the web page, held in memory: the page is small and read once.
struct PageFile {
  std::string body;
  std::string contentType;
  std::string etag;
};

// The files of the web page that phones and laptops load from the server.
class PageFiles {
 public:
  // The folder the application's resources hold the page in.
  static std::string bundledFolder();
  // The files of `folder` of a type a page is made of; a folder that cannot be read gives none,
  // and the page's routes then answer 404.
  static PageFiles load(const std::string& folder);

  const PageFile* find(const std::string& name) const;

 private:
  std::map<std::string, PageFile> files_;
};

}  // namespace corvanto::httpserver
