#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

namespace corvanto::testing {
namespace {

using namespace std::chrono_literals;

// The window's formatting and library model, as the script host runs them: the cases are in
// scripts/ui_logic.js, joined after the UI's own sources.
TEST(UiLogic, FormatsAndTheLibraryModelHoldTheirCases) {
  TempDirectory data;
  Subprocess corvanto({CORVANTO_EXECUTABLE, "--headless", "--bundle", UI_LOGIC_BUNDLE}, {{"XDG_DATA_HOME", data.path()}});
  const ProcessResult result = corvanto.wait(60s);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "ok\n");
}

}  // namespace
}  // namespace corvanto::testing
