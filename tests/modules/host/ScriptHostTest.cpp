/*
 * Runs the test host as a headless subprocess on small scripts and compares its exit status,
 * output and error text with exact expectations. A table covers the scripts whose whole output is
 * known, and separate tests cover uncaught errors, bundles that cannot run and termination
 * signals. Every run must end its output with the HostEvents teardown line, even when the bundle
 * failed. The runs share one data folder, so each process has to finish before the next starts.
 */
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace corvanto::testing {
namespace {

std::string script(const std::string& name) { return std::string(CORVANTO_HOST_SCRIPTS) + "/" + name; }

// A data folder of this test process's own: one host runs on a data folder at a time.
const std::map<std::string, std::string>& ownDataFolder() {
  // Made on first use and kept until the test process ends. The folder comes first because the map
  // is built from its path.
  static const TempDirectory folder;
  static const std::map<std::string, std::string> environment = {{"XDG_DATA_HOME", folder.path().string()}};
  return environment;
}

ProcessResult runScript(const std::string& name, std::vector<std::string> scriptArguments = {}) {
  std::vector<std::string> argv = {CORVANTO_TEST_HOST, "--headless", "--bundle", script(name)};
  // The "--" separates the host's own options from the script's arguments and is left out when
  // there are none.
  if (!scriptArguments.empty()) {
    argv.push_back("--");
    argv.insert(argv.end(), scriptArguments.begin(), scriptArguments.end());
  }
  return runProcess(argv, ownDataFolder(), std::chrono::seconds(60));
}

struct ScriptCase {
  std::string script;
  int status;
  // Holds the output without the teardown line, which the test appends.
  std::string out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScriptCase; a failure then names the script instead of dumping bytes.
void PrintTo(const ScriptCase& scriptCase, std::ostream* stream) { *stream << scriptCase.script; }

class ScriptOutput : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptOutput, PrintsWhatTheHostGaveIt) {
  const ScriptCase& expected = GetParam();
  // Each script gets the same two arguments: one holds a space and must stay whole, the other
  // looks like an option and must reach the script. The sync.js case expects both printed.
  const ProcessResult result = runScript(expected.script, {"a b", "--flag"});
  EXPECT_EQ(result.status, expected.status) << result.err;
  EXPECT_EQ(result.out, expected.out + "HostEvents torn down\n") << result.err;
  EXPECT_EQ(result.err, "");
}

// The third column of texts.js is the length in UTF-16 units: the "unicode" text has 9, since the
// emoji takes two. Each byte that cannot be decoded becomes one U+FFFD, so the three surrogate
// bytes between "a" and "b" give 5. The "native calls 0" of refusal.js shows that no refused call
// reached a counting handler. timers.js is the one case that expects a status other than 0.
INSTANTIATE_TEST_SUITE_P(
    ScriptHost, ScriptOutput,
    ::testing::Values(
        ScriptCase{"values.js", 0, "[\"text\",2.5,false,[1,\"two\",null],{\"a\":{\"b\":[1]}},null,null,\"first\",20]\n"},
        // A string goes as it is unless JSON text alone keeps it whole: NUL, bytes that are not UTF-8.
        ScriptCase{"texts.js", 0,
                   "[\"json\",\"string\",22,\"{\\\"a\\\":[1],\\\"b\\\":\\\"\\\\u0041\\\"}\"]\n"
                   "[\"unicode\",\"string\",9,\"Café ✓ 😀\"]\n"
                   "[\"nul\",\"string\",3,\"a\\u0000b\"]\n"
                   "[\"invalid\",\"string\",4,\"a\uFFFD\uFFFDb\"]\n"
                   "[\"surrogate\",\"string\",5,\"a\uFFFD\uFFFD\uFFFDb\"]\n"
                   "[\"empty\",\"string\",0,\"\"]\n"},
        ScriptCase{"argumentText.js", 0,
                   "{\"a\":null,\"b\":[1,null,null],\"c\":\"x\"}\n"
                   "[{\"a\":null,\"b\":[1,null,null],\"c\":\"x\"},{\"a\":null,\"b\":[1,null,null],\"c\":\"x\"}]\n"
                   "true 4\n"
                   "5 {\"keys\":1,\"echo\":{\"x\":[true]}}\n"
                   "true HostProbe.echoArray: argument 0 (value) must be a non-null array, got object\n"},
        ScriptCase{"collection.js", 0, "collected\n"},
        ScriptCase{"rejections.js", 0,
                   "[true,\"-40\",\"Start TCP Server Faild\",\"com.kesti.corvanto.test\",-40]\n"
                   "[true,\"KestiHttpServer run command /usr/sbin/lsof failed\",\"\",\"no domain\",\"no errorCode\"]\n"},
        ScriptCase{"sync.js", 0,
                   "5 {\"keys\":2,\"echo\":{\"x\":1,\"y\":[true]}}\n"
                   "{\"answer\":42,\"name\":\"probe\",\"list\":[1,2],\"nested\":{\"on\":true}}\n"
                   "true [\"a b\",\"--flag\"] {\"stdout\":false,\"stderr\":false}\n"},
        ScriptCase{"refusal.js", 0,
                   "true HostProbe.add: argument 0 (a) must be a non-null number, got string\n"
                   "true HostProbe.add: argument 1 (b) must be a non-null number, got null\n"
                   "true HostProbe.add takes 2 argument(s), got 3\n"
                   "true HostProbe.echoString: argument 0 (value) must be a non-null string, got null\n"
                   "true HostProbe.echoString: argument 0 (value) must be a non-null string, got number\n"
                   "true HostProbe.echoArray: argument 0 (value) must be a non-null array, got object\n"
                   "true HostProbe.echoObject: argument 0 (value) must be an object, got array\n"
                   "true noSuchEvent is not a supported event of HostEvents\n"
                   "true no event-sending module named NoSuchModule\n"
                   "native calls 0\n"},
        ScriptCase{"events.js", 0,
                   "[[\"withBody\",{\"n\":1}],[\"withoutBody\",null]]\n"
                   "{\"added\":[\"withBody\",\"withoutBody\"],\"stopped\":1,\"listeners\":0}\n"},
        ScriptCase{"timers.js", 7, "a,args,b,tick1,tick2,tick3\n"}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) {
      // Drops the extension, because GoogleTest allows no dot in a test name: "values.js" becomes
      // "values".
      return info.param.script.substr(0, info.param.script.find('.'));
    });

TEST(ScriptHost, ReportsUnhandledRejectionsAndUncaughtExceptionsAndGoesOn) {
  const ProcessResult result = runScript("unhandled.js");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "still running\nHostEvents torn down\n");
  // Each piece is looked for anywhere in the error text, so neither the order of the reports nor
  // the text between them is fixed.
  for (const char* expected :
       {"Unhandled promise rejection: Error: nobody catches this\n", "unhandled.js:1:",
        "Unhandled promise rejection: Error: native rejection\n", "Uncaught Error: thrown in a timer\n",
        "unhandled.js:4:", "Uncaught Error: thrown in a listener\n"}) {
    EXPECT_NE(result.err.find(expected), std::string::npos) << expected << " not in:\n" << result.err;
  }
}

TEST(ScriptHost, BundleThatCannotRunIsAnErrorWithStatusOne) {
  const struct {
    std::string bundle;
    std::string message;
  } cases[] = {
      {script("missing.js"), "corvanto: cannot read the bundle " + script("missing.js") + ": No such file"},
      {script("broken.js"), "corvanto: the bundle failed: SyntaxError: Unexpected token ';'"},
      {script("throws.js"), "corvanto: the bundle failed: Error: top level"},
      {"file://" + script("missing.js"), "corvanto: cannot read the bundle " + script("missing.js")},
  };
  for (const auto& c : cases) {
    const ProcessResult result = runProcess({CORVANTO_TEST_HOST, "--headless", "--bundle", c.bundle}, ownDataFolder());
    EXPECT_EQ(result.status, 1) << c.bundle;
    // rfind from position 0 matches only at the start, so this is a prefix test and whatever
    // follows the message is left open.
    EXPECT_EQ(result.err.rfind(c.message, 0), 0u) << result.err;
    EXPECT_EQ(result.out, "HostEvents torn down\n");
  }
}

TEST(ScriptHost, TerminationSignalsTearTheModulesDownAndExitZero) {
  for (int signal : {SIGINT, SIGTERM}) {
    Subprocess process({CORVANTO_TEST_HOST, "--headless", "--bundle", script("running.js")}, ownDataFolder());
    // The signal waits for the script's own "ready", since one sent during startup could arrive
    // before the host handles it.
    ASSERT_TRUE(process.waitForOutput("ready\n", std::chrono::seconds(30)));
    process.sendSignal(signal);
    const ProcessResult result = process.wait(std::chrono::seconds(30));
    // Status 0 shows that the host caught the signal and left by itself rather than being killed
    // by it.
    EXPECT_EQ(result.status, 0) << "signal " << signal << ": " << result.err;
    EXPECT_EQ(result.out, "ready\nHostEvents torn down\n");
  }
}

}  // namespace
}  // namespace corvanto::testing
