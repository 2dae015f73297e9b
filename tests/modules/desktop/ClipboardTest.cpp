/*
 * Exercises the Clipboard module from both sides: corvanto runs a script of calls given as JSON,
 * and xclip plays the other X client. Each call's outcome comes back as one JSON line on standard
 * output, an array that starts with "resolved" or "rejected", which the tests compare whole. The
 * fixture's session gives both programs the same display. An X selection lasts only as long as the
 * process that owns it, so the tests control which process is alive at each read.
 */
#include "tests/support/GuiSession.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Text that needs UTF-8 all the way through, on several lines.
const std::string kText = "Gr\xC3\xBC\xC3\x9F" "e aus \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8E\xAC \"quoted\" $HOME\n\tsecond line";

std::vector<json> parsedLines(const std::string& text) {
  std::vector<json> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(json::parse(line));
  return result;
}

// corvanto with a window, calling Clipboard in a private session that other X clients share.
class Clipboard : public ::testing::Test {
 protected:
  // The calls travel as one command-line argument, such as [["setString","x"],["getString"]]. The
  // caller must hold the returned process for as long as corvanto should own the clipboard.
  std::unique_ptr<Subprocess> start(const json& calls) {
    return std::make_unique<Subprocess>(
        std::vector<std::string>{CORVANTO_APP, "--bundle", MODULE_CALLS_SCRIPT, "--", "Clipboard", calls.dump()},
        session_.environment());
  }
  std::vector<json> run(const json& calls) {
    const ProcessResult result = start(calls)->wait(60s);
    EXPECT_EQ(result.status, 0) << result.err;
    return parsedLines(result.out);
  }
  // What another X client reads from the clipboard; nothing when it cannot.
  std::optional<std::string> readWithXclip() {
    // A failed read becomes nullopt, which keeps "nobody owns the clipboard" apart from an empty
    // text.
    const ProcessResult result = session_.run({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, 10s);
    if (result.status != 0) return std::nullopt;
    return result.out;
  }
  // xclip owning the clipboard with this text, in the foreground until dropped.
  std::unique_ptr<Subprocess> offerWithXclip(const std::string& text) {
    const std::string file = (session_.scratch() / "offered").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // xclip opens it.
    std::ofstream(file, std::ios::binary) << text;
    auto xclip = std::make_unique<Subprocess>(
        std::vector<std::string>{"/usr/bin/xclip", "-quiet", "-selection", "clipboard", "-i", file},
        session_.environment());
    // The first message on standard error is taken as the sign that xclip is ready; without this
    // wait a reader could run too early.
    EXPECT_TRUE(xclip->waitUntil([](const std::string&, const std::string& err) { return !err.empty(); }, 10s))
        << "xclip never took the clipboard";
    return xclip;
  }

  GuiSession session_{GuiSession::Options{.windowManager = false}};
};

TEST_F(Clipboard, TextSetByCorvantoIsWhatOtherClientsRead) {
  const fs::path done = session_.scratch() / "done";
  auto corvanto = start(json::array({json::array({"setString", kText}), json::array({"getString"}),
                                     json::array({"waitForFile", done.string()})}));
  // Two lines mean that the text is set and read back, while waitForFile keeps corvanto running as
  // the owner for xclip to read from.
  ASSERT_TRUE(corvanto->waitUntil([](const std::string& out, const std::string&) { return parsedLines(out).size() == 2; }, 30s))
      << corvanto->err();
  EXPECT_EQ(parsedLines(corvanto->out()),
            (std::vector<json>{json::array({"resolved", nullptr}), json::array({"resolved", kText})}));
  EXPECT_EQ(readWithXclip(), kText);

  // Creating the file, even empty, ends waitForFile and lets corvanto exit.
  std::ofstream(done) << "";
  EXPECT_EQ(corvanto->wait(30s).status, 0);
  // The text went with its owner.
  EXPECT_EQ(readWithXclip(), std::nullopt);
}

TEST_F(Clipboard, GetStringReadsWhatAnotherClientOffersAndNullWhenNobodyOwnsIt) {
  // This must come before xclip is started, while the clipboard still has no owner.
  EXPECT_EQ(run(json::array({json::array({"getString"})})), std::vector<json>{json::array({"resolved", nullptr})});
  {
    const auto xclip = offerWithXclip(kText);
    EXPECT_EQ(run(json::array({json::array({"getString"})})), std::vector<json>{json::array({"resolved", kText})});
  }
  // Replacing another client's text; an empty text is not none.
  const auto xclip = offerWithXclip("old");
  EXPECT_EQ(run(json::array({json::array({"setString", ""}), json::array({"getString"})})),
            (std::vector<json>{json::array({"resolved", nullptr}), json::array({"resolved", ""})}));
}

TEST(ClipboardHeadless, RejectsWithoutADisplay) {
  TempDirectory home;
  const ProcessResult result = runProcess(
      {CORVANTO_APP, "--headless", "--bundle", MODULE_CALLS_SCRIPT, "--", "Clipboard",
       json::array({json::array({"setString", "x"}), json::array({"getString"})}).dump()},
      {{"HOME", home.path().string()}, {"XDG_DATA_HOME", home / "data"}});
  // Rejected calls are reported as output and leave the exit status at 0.
  EXPECT_EQ(result.status, 0) << result.err;
  const json refused = json::array({"rejected", "-1", "there is no desktop clipboard without a display",
                                    "com.kesti.corvanto.Clipboard", -1});
  EXPECT_EQ(parsedLines(result.out), (std::vector<json>{refused, refused}));
}

}  // namespace
}  // namespace corvanto::testing
