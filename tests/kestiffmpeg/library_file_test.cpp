/*
 * Examines the built shared library from outside: its exported symbols, soname, runpath, staged
 * header and version data. The symbol and dynamic-section facts come from nm and readelf, run
 * through a shell, so both tools must be on the path. KESTI_LIBRARY_FILE has to be a string
 * literal, because it is joined to those commands at compile time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "kestiffmpeg.h"

// Implemented in C, so without C linkage the linker would look for a mangled name.
extern "C" int kesti_header_works_from_c(void);

namespace {

std::string run(const std::string& command) {
  // pclose as the deleter closes the pipe and reaps the command. If popen fails the pointer is
  // null, the deleter is skipped and the output is empty.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string output;
  char chunk[4096];
  while (pipe && fgets(chunk, sizeof chunk, pipe.get())) output += chunk;
  return output;
}

std::set<std::string> exportedNames() {
  std::istringstream lines(run("nm -D --defined-only " KESTI_LIBRARY_FILE));
  std::set<std::string> names;
  std::string address, kind, name;
  while (lines >> address >> kind >> name) names.insert(name);
  return names;
}

TEST(LibraryFile, ExportsExactlyTheInterface) {
  // Set equality catches a helper exported by accident as well as a missing name.
  EXPECT_EQ(
      exportedNames(),
      (std::set<std::string>{"kesti_get_video_info", "kesti_write_rgb2jpeg_file", "kesti_ppm_save",
                             "release", "KestiFFmpegVersionString", "KestiFFmpegVersionNumber"}));
}

TEST(LibraryFile, CarriesSonameVersionAndOriginRunpath) {
  const std::filesystem::path file = KESTI_LIBRARY_FILE;
  EXPECT_EQ(file.filename(), "libKestiFFmpeg.so.1.0.0");
  // read_symlink returns the stored text, so the link must be relative and name a file in its own
  // folder.
  EXPECT_EQ(std::filesystem::read_symlink(file.parent_path() / "libKestiFFmpeg.so.1"),
            "libKestiFFmpeg.so.1.0.0");

  const std::string dynamic = run("readelf -d " KESTI_LIBRARY_FILE);
  EXPECT_NE(dynamic.find("Library soname: [libKestiFFmpeg.so.1]"), std::string::npos) << dynamic;
  // The loader replaces $ORIGIN with the library's own folder, so neighbouring libraries are found
  // wherever it lies.
  EXPECT_NE(dynamic.find("Library runpath: [$ORIGIN]"), std::string::npos) << dynamic;
}

TEST(LibraryFile, HeaderIsStagedBesideTheLibrary) {
  const std::filesystem::path lib = std::filesystem::path(KESTI_LIBRARY_FILE).parent_path();
  EXPECT_TRUE(std::filesystem::exists(lib.parent_path() / "include" / "kestiffmpeg.h"));
}

TEST(LibraryFile, VersionData) {
  EXPECT_STREQ(reinterpret_cast<const char*>(KestiFFmpegVersionString),
               "@(#)PROGRAM:KestiFFmpeg  PROJECT:KestiFFmpeg-1\n");
  EXPECT_EQ(KestiFFmpegVersionNumber, 1.0);
}

TEST(LibraryFile, HeaderCompilesAndLinksFromC) { EXPECT_EQ(kesti_header_works_from_c(), 1); }

}  // namespace
