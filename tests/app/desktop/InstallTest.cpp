/*
 * Installs the built program in two ways, with cmake --install into a scratch prefix and by
 * unpacking a freshly built Debian package, and examines the results with the system's own tools.
 * Both tests run child processes, read the installed text files back and send the desktop entry,
 * metainfo and systemd unit through the same helper checks. The first test then moves the
 * installed tree, so its checks of absolute paths have to come before the rename. CMAKE_COMMAND,
 * BUILD_DIR, PACKAGE_SCRIPT and CORVANTO_VERSION must be defined when this is compiled.
 */
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Demands an empty stderr as well as status 0, so a tool that merely warns also fails the test.
// Both checks are EXPECTs: the caller carries on after a failure.
void expectSucceeds(const ProcessResult& result, const std::string& what) {
  EXPECT_EQ(result.status, 0) << what << "\n" << result.out << result.err;
  EXPECT_EQ(result.err, "") << what;
}

// systemd-analyze verify, which also checks that ExecStart names an executable; it runs a
// user manager of its own and needs a runtime folder for it.
void expectUnitVerifies(const fs::path& unit, const TempDirectory& temp) {
  const fs::path runtime = temp.path() / "runtime";
  // The XDG rules want a runtime folder that its user alone can enter, hence mode 0700 right after
  // creation; the umask would normally leave it wider.
  fs::create_directories(runtime);
  ::chmod(runtime.c_str(), 0700);
  expectSucceeds(runProcess({"/usr/bin/systemd-analyze", "verify", "--user", unit.string()},
                            {{"XDG_RUNTIME_DIR", runtime.string()}}, 60s),
                 "systemd-analyze verify " + unit.string());
}

// The prefix is the folder that directly holds share, so the package test passes root/usr rather
// than root.
void expectDesktopFilesValid(const fs::path& prefix) {
  const auto entry = prefix / "share/applications/com.kesti.corvanto.desktop";
  const auto validated = runProcess({"/usr/bin/desktop-file-validate", entry.string()});
  EXPECT_EQ(validated.status, 0) << validated.out << validated.err;
  // The validator can exit with 0 and still print hints, so both streams must be empty too.
  EXPECT_EQ(validated.out + validated.err, "") << "hints or warnings";
  // --no-net keeps the result independent of the network; --pedantic adds the validator's least
  // severe remarks.
  expectSucceeds(runProcess({"/usr/bin/appstreamcli", "validate", "--no-net", "--pedantic",
                             (prefix / "share/metainfo/com.kesti.corvanto.metainfo.xml").string()}),
                 "appstreamcli validate");
  EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/com.kesti.corvanto.svg"));
}

TEST(Install, AnyPrefixGetsARelocatableBundleWithDesktopEntryIconMetainfoAndUserUnit) {
  TempDirectory temp;
  // The space tests the quoting: without quotes, Exec and ExecStart would be split in the middle
  // of the path.
  const fs::path prefix = temp.path() / "Pre fix";
  expectSucceeds(runProcess({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.string()}, {}, 120s) ,
                 "cmake --install");
  for (const char* item : {"bin/corvanto", "lib/corvanto/libKestiFFmpeg.so.1", "lib/corvanto/main.jsbundle",
                           "lib/corvanto/relauncher", "share/doc/corvanto/copyright"}) {
    EXPECT_TRUE(fs::exists(prefix / item)) << item;
  }
  // A private library: nothing to build against it is installed.
  for (const char* item : {"include/kestiffmpeg.h", "lib/corvanto/libKestiFFmpeg.so", "lib/libKestiFFmpeg.so.1"}) {
    EXPECT_FALSE(fs::exists(prefix / item)) << item;
  }

  expectDesktopFilesValid(prefix);
  const std::string entry = readFile(prefix / "share/applications/com.kesti.corvanto.desktop");
  // The newlines at both ends make this match a whole line, so a TryExec key or an extra argument
  // does not satisfy it.
  EXPECT_NE(entry.find("\nExec=\"" + prefix.string() + "/bin/corvanto\"\n"), std::string::npos) << entry;
  const fs::path unit = prefix / "lib/systemd/user/corvanto.service";
  const std::string unitText = readFile(unit);
  EXPECT_NE(unitText.find("\nExecStart=\"" + prefix.string() + "/bin/corvanto\" --headless\n"), std::string::npos)
      << unitText;
  EXPECT_NE(unitText.find("\nRestart=on-failure\n"), std::string::npos);
  expectUnitVerifies(unit, temp);

  // The bundle finds its library and resources wherever the folder goes.
  const fs::path moved = temp.path() / "moved";
  // From here on the desktop entry and unit name a folder that no longer exists, so the programs
  // are started by their new paths.
  fs::rename(prefix, moved);
  const auto version = runProcess({(moved / "bin/corvanto").string(), "--headless", "--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "corvanto " CORVANTO_VERSION "\n");
  const auto relauncher = runProcess({(moved / "lib/corvanto/relauncher").string()});
  EXPECT_EQ(relauncher.status, 2) << "the installed relauncher runs and refuses no arguments";
}

TEST(Install, DebianPackageInstallsAWorkingCorvanto) {
  TempDirectory temp;
  const auto packaged = runProcess({PACKAGE_SCRIPT, BUILD_DIR}, {}, 290s);
  ASSERT_EQ(packaged.status, 0) << packaged.out << packaged.err;
  // The first line of the script's output is taken as the package path. Without a newline, find
  // gives npos and substr keeps the whole output.
  const std::string deb = packaged.out.substr(0, packaged.out.find('\n'));
  ASSERT_TRUE(deb.ends_with("_amd64.deb")) << deb;

  const auto depends = runProcess({"/usr/bin/dpkg-deb", "--field", deb, "Depends"});
  // Names are matched as substrings, so version limits and suffixes do not matter: libavformat
  // matches whichever number follows it.
  for (const char* dependency : {"libc6", "libstdc++6", "libavformat", "libjpeg62-turbo", "libjavascriptcoregtk-4.1",
                                 "libcpp-httplib", "lsof"}) {
    EXPECT_NE(depends.out.find(dependency), std::string::npos) << dependency << " not in " << depends.out;
  }

  // Debian's own checks of a package: no error.
  const auto lintian = runProcess({"/usr/bin/lintian", "--fail-on", "error", deb}, {}, 240s);
  EXPECT_EQ(lintian.status, 0) << lintian.out << lintian.err;
  EXPECT_EQ(lintian.out.find("E: "), std::string::npos) << lintian.out;

  const fs::path root = temp.path() / "root";
  // -x only unpacks the files; no maintainer script runs and the package database is not touched,
  // so root rights are not needed.
  expectSucceeds(runProcess({"/usr/bin/dpkg-deb", "-x", deb, root.string()}), "dpkg-deb -x");
  const auto version = runProcess({(root / "usr/bin/corvanto").string(), "--headless", "--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "corvanto " CORVANTO_VERSION "\n");

  expectDesktopFilesValid(root / "usr");
  EXPECT_NE(readFile(root / "usr/share/applications/com.kesti.corvanto.desktop").find("\nExec=\"/usr/bin/corvanto\"\n"),
            std::string::npos);
  // The packaged unit runs /usr/bin/corvanto, which is not installed here: verify a copy that
  // names the extracted one.
  std::string unitText = readFile(root / "usr/lib/systemd/user/corvanto.service");
  const std::string execStart = "ExecStart=\"/usr/bin/corvanto\" --headless";
  // replace needs a real position and would throw on npos, so the test stops here if the line
  // differs.
  const auto at = unitText.find(execStart);
  ASSERT_NE(at, std::string::npos) << unitText;
  unitText.replace(at, execStart.size(), "ExecStart=\"" + (root / "usr/bin/corvanto").string() + "\" --headless");
  const fs::path unitCopy = temp.path() / "corvanto.service";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // copy before systemd-analyze reads it.
  std::ofstream(unitCopy) << unitText;
  expectUnitVerifies(unitCopy, temp);
}

}  // namespace
}  // namespace corvanto::testing
