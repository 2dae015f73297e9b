/*
 * Runs the built executable as a child process and checks its exit status and output. Covered are
 * the help and version options, refused arguments with status 2, and a start without a bundle with
 * status 1.
 */
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;

TEST(CorvantoCommandLine, AnswersHelpVersionAndRefusesUnknownArguments) {
  const auto help = runProcess({CORVANTO_EXECUTABLE, "--help"});
  EXPECT_EQ(help.status, 0);
  // rfind with position 0 matches only at the start, so more help text may follow the usage line.
  EXPECT_EQ(help.out.rfind("usage: corvanto [--headless | --background] [--bundle FILE] [-- ARGS...]\n", 0), 0u) << help.out;

  const auto version = runProcess({CORVANTO_EXECUTABLE, "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "corvanto " CORVANTO_VERSION "\n");

  // One unknown option and one option lacking its value; both must leave standard output empty.
  for (std::vector<std::string> argv : {std::vector<std::string>{CORVANTO_EXECUTABLE, "--window-size"},
                                        std::vector<std::string>{CORVANTO_EXECUTABLE, "--bundle"}}) {
    const auto refused = runProcess(argv);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("usage: corvanto"), std::string::npos);
    EXPECT_EQ(refused.out, "");
  }
}

TEST(CorvantoCommandLine, ApplicationFolderWithoutTheBundleIsAnError) {
  TempDirectory temp;
  const fs::path& folder = temp.path();
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "lib/corvanto");
  // The copy runs from a folder tree whose lib/corvanto is empty, and the expected message names
  // that folder.
  fs::copy_file(CORVANTO_EXECUTABLE, folder / "bin/corvanto");
  const auto result = runProcess({(folder / "bin/corvanto").string(), "--headless"}, {{"XDG_DATA_HOME", folder / "data"}});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "corvanto: no bundle: main.jsbundle is missing from " + (folder / "lib/corvanto").string() +
                            " (use --bundle FILE)\n");
}

}  // namespace
}  // namespace corvanto::testing
