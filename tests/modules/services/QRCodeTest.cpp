#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace corvanto::services {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// QRCode as the script calls it, in corvanto without a window.
std::vector<json> run(const json& calls, const fs::path& data) {
  const testing::ProcessResult result = testing::runProcess(
      {CORVANTO_EXECUTABLE, "--headless", "--bundle", MODULE_CALLS_SCRIPT, "--", "QRCode", calls.dump()},
      {{"XDG_DATA_HOME", data.string()}});
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<json> answers;
  std::istringstream lines(result.out);
  for (std::string line; std::getline(lines, line);) answers.push_back(json::parse(line));
  return answers;
}

// What a phone's camera reads in the image.
std::string decoded(const std::string& image) {
  return testing::runProcess({"/usr/bin/zbarimg", "--quiet", "--raw", image}).out;
}

// The same address again (the settings shown twice) answers the image already made; a new one
// replaces it, and what the camera reads is the address.
TEST(QRCode, AnAddressAgainKeepsItsImageAndANewOneReplacesIt) {
  testing::TempDirectory temp;
  const auto answers = run(json::array({json::array({"imageForText", "http://192.0.2.7:8090/"}),
                                        json::array({"imageForText", "http://192.0.2.7:8090/"}),
                                        json::array({"imageForText", "http://192.0.2.7:8091/"}),
                                        json::array({"imageForText", ""})}),
                           temp.path());
  ASSERT_EQ(answers.size(), 4u);
  ASSERT_EQ(answers[0][0], "resolved") << answers[0];
  EXPECT_EQ(answers[1], answers[0]);
  ASSERT_EQ(answers[2][0], "resolved") << answers[2];
  const std::string first = answers[0][1], second = answers[2][1];
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(decoded(second), "http://192.0.2.7:8091/\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(second).parent_path()), fs::directory_iterator()), 1);
  EXPECT_EQ(answers[3][0], "rejected");
  EXPECT_EQ(answers[3][1], "-1");
}

}  // namespace
}  // namespace corvanto::services
