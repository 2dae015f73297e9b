#include "FileManager.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace corvanto::foundation {

namespace fs = std::filesystem;

bool FileManager::fileExistsAtPath(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool FileManager::isDirectoryAtPath(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileManager::createDirectoryAtPath(const std::string& path) {
  std::error_code error;
  fs::create_directories(path, error);
  return isDirectoryAtPath(path);
}

bool FileManager::removeItemAtPath(const std::string& path) {
  std::error_code error;
  return fs::remove_all(path, error) != static_cast<std::uintmax_t>(-1) && !error;
}

std::optional<std::uint64_t> FileManager::fileSizeAtPath(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

std::optional<std::vector<FileManager::Entry>> FileManager::contentsOfDirectoryAtPath(const std::string& path,
                                                                                    std::error_code* error) {
  std::error_code opened;
  fs::directory_iterator iterator(path, opened);
  if (opened) {
    if (error) *error = opened;
    return std::nullopt;
  }
  std::vector<Entry> entries;
  for (const fs::directory_entry& entry : iterator) {
    std::error_code typeError;
    entries.push_back({entry.path().filename().string(), entry.is_directory(typeError)});
  }
  return entries;
}

}  // namespace corvanto::foundation
