// corvanto_shell_bench CORVANTO BARE_WINDOW
// In one private X session (Xvfb with no window manager, so that every top-level window is the
// program's own, and the cairo renderer), alternately starts corvanto
// with an empty library and the bare GTK window, and measures for each the time from exec to
// the first drawn frame (the first damage X reports on a window of the process) and the
// resident memory one second later. Prints medians and corvanto's ratios to the bare window.
#include "FrameWatch.h"
#include "tests/support/GuiSession.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvanto::bench::FrameWatch;
using corvanto::bench::median;
using corvanto::bench::residentMb;
using corvanto::testing::GuiSession;
using corvanto::testing::Subprocess;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRuns = 7;

struct Sample {
  double firstFrameMs = 0;
  double residentMb = 0;
};

Sample measure(const GuiSession& session, FrameWatch& watch, const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& extra) {
  auto environment = session.environment();
  environment.insert(extra.begin(), extra.end());
  watch.restart();
  const auto start = Clock::now();
  Subprocess process(argv, environment);
  if (!watch.waitForFirstFrame(60s)) {
    std::fprintf(stderr, "%s drew no frame:\n%s\n", argv[0].c_str(), process.err().c_str());
    std::exit(1);
  }
  Sample sample;
  sample.firstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  std::this_thread::sleep_for(1s);
  sample.residentMb = residentMb(process.pid());
  process.sendSignal(SIGTERM);
  process.wait(30s);
  return sample;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CORVANTO BARE_WINDOW\n", argv[0]);
    return 2;
  }
  GuiSession session({.windowManager = false});
  FrameWatch watch(session.display());
  const auto library = session.scratch() / "empty-library";
  std::filesystem::create_directories(library);
  const std::map<std::string, std::string> corvantoEnvironment = {
      {"XDG_DATA_HOME", (session.scratch() / "data").string()}};

  std::vector<double> corvantoMs, corvantoMb, bareMs, bareMb;
  // One warm-up of each, so that both start from a warm page cache.
  measure(session, watch, {argv[1], "--", library.string(), "--no-announce", "--no-upnp"}, corvantoEnvironment);
  measure(session, watch, {argv[2]}, {});
  for (int run = 0; run < kRuns; ++run) {
    const Sample corvanto = measure(session, watch, {argv[1], "--", library.string(), "--no-announce", "--no-upnp"}, corvantoEnvironment);
    const Sample bare = measure(session, watch, {argv[2]}, {});
    corvantoMs.push_back(corvanto.firstFrameMs);
    corvantoMb.push_back(corvanto.residentMb);
    bareMs.push_back(bare.firstFrameMs);
    bareMb.push_back(bare.residentMb);
  }
  std::printf("exec to first frame, median of %d (ms): corvanto %.0f, bare GTK window %.0f, ratio %.2f\n", kRuns,
              median(corvantoMs), median(bareMs), median(corvantoMs) / median(bareMs));
  std::printf("resident memory 1 s after it (MB):      corvanto %.1f, bare GTK window %.1f, ratio %.2f\n",
              median(corvantoMb), median(bareMb), median(corvantoMb) / median(bareMb));
  return 0;
}
