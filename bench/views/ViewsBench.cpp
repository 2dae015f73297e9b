// corvanto_views_bench CORVANTO GRID_BUNDLE NATIVE_GRID
// In one private X session (Xvfb with no window manager, the cairo renderer), alternately runs
// the benchmark's bundle in corvanto and the native gtkmm grid, both showing 10,000 cells with a
// thumbnail (a JPEG made here with ffmpeg) and two lines of text. For each it measures, from the
// frames X DAMAGE reports on the program's window and the lines the program prints:
//   - exec to the first drawn frame, and to the first frame drawn after the first cell was bound;
//   - scrollTo(last) to the first frame drawn after the last cell was bound;
//   - resident memory once the last cell is shown.
// Prints medians and corvanto's ratios to the native program.
#include "FrameWatch.h"
#include "MeasuredProgram.h"
#include "tests/support/GuiSession.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using corvanto::bench::FrameWatch;
using corvanto::bench::MeasuredProgram;
using corvanto::bench::median;
using corvanto::bench::residentMb;
using corvanto::testing::GuiSession;
using namespace std::chrono_literals;
using WallClock = FrameWatch::WallClock;

constexpr int kRuns = 5;

struct Sample {
  double firstFrameMs = 0;
  double firstCellsMs = 0;
  double scrollMs = 0;
  double residentMb = 0;
};

double epochMs(WallClock::time_point when) {
  return std::chrono::duration<double, std::milli>(when.time_since_epoch()).count();
}

// The milliseconds a program printed after `key` ("scrolling 1765650000123"), if it has.
std::optional<double> printedMs(const std::string& printed, const std::string& key) {
  std::istringstream in(printed);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key + " ", 0) == 0) return std::stod(line.substr(key.size() + 1));
  }
  return std::nullopt;
}

// The first frame drawn at or after `ms`.
std::optional<double> frameFrom(const std::vector<WallClock::time_point>& frames, double ms) {
  for (const auto frame : frames) {
    if (epochMs(frame) >= ms) return epochMs(frame);
  }
  return std::nullopt;
}

Sample measure(const GuiSession& session, FrameWatch& watch, const std::vector<std::string>& argv) {
  watch.restart();
  const double exec = epochMs(WallClock::now());
  MeasuredProgram program(session.scratch() / "run", argv, session.environment());
  std::vector<WallClock::time_point> frames;
  std::optional<double> firstCells, lastCell;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!lastCell) {
    if (std::chrono::steady_clock::now() > deadline) program.fail("did not show the last cell");
    const auto seen = watch.poll();
    frames.insert(frames.end(), seen.begin(), seen.end());
    const std::string printed = program.printed();
    if (const auto bound = printedMs(printed, "first-cell-bound"); bound && !firstCells) firstCells = frameFrom(frames, *bound);
    if (const auto bound = printedMs(printed, "last-cell-bound")) lastCell = frameFrom(frames, *bound);
    std::this_thread::sleep_for(1ms);
  }
  const auto scrolling = printedMs(program.printed(), "scrolling");
  if (frames.empty() || !firstCells || !scrolling) program.fail("printed no first cell or no scroll");
  if (*scrolling < *firstCells) program.fail("scrolled before its first frame with cells");

  Sample sample;
  sample.firstFrameMs = epochMs(frames.front()) - exec;
  sample.firstCellsMs = *firstCells - exec;
  sample.scrollMs = *lastCell - *scrolling;
  std::this_thread::sleep_for(500ms);
  sample.residentMb = residentMb(program.pid());
  program.stop();
  return sample;
}

void report(const char* what, const std::vector<double>& corvanto, const std::vector<double>& native) {
  std::printf("%-44s corvanto %7.1f, native %7.1f, ratio %.2f\n", what, median(corvanto), median(native),
              median(corvanto) / median(native));
}

}  // namespace

int benchmark(char** argv) {
  GuiSession session({.windowManager = false});
  FrameWatch watch(session.display());
  const auto thumbnail = (session.scratch() / "thumbnail.jpg").string();
  const auto made = corvanto::testing::runProcess({"/usr/bin/env", "ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                                   "testsrc=size=320x180:rate=1", "-frames:v", "1", thumbnail});
  if (made.status != 0) {
    std::fprintf(stderr, "ffmpeg made no thumbnail:\n%s\n", made.err.c_str());
    return 1;
  }
  const std::vector<std::string> corvanto = {argv[1], "--bundle", argv[2], "--", thumbnail};
  const std::vector<std::string> native = {argv[3], thumbnail};

  std::vector<double> frameC, frameN, cellsC, cellsN, scrollC, scrollN, memoryC, memoryN;
  // One warm-up of each, so that both start from a warm page cache.
  measure(session, watch, corvanto);
  measure(session, watch, native);
  for (int run = 0; run < kRuns; ++run) {
    const Sample c = measure(session, watch, corvanto);
    const Sample n = measure(session, watch, native);
    frameC.push_back(c.firstFrameMs), frameN.push_back(n.firstFrameMs);
    cellsC.push_back(c.firstCellsMs), cellsN.push_back(n.firstCellsMs);
    scrollC.push_back(c.scrollMs), scrollN.push_back(n.scrollMs);
    memoryC.push_back(c.residentMb), memoryN.push_back(n.residentMb);
  }
  std::printf("grid of 10,000 cells, median of %d runs (goal: ratio at most 1.5)\n", kRuns);
  report("exec to first drawn frame (ms):", frameC, frameN);
  report("exec to first frame with cells (ms):", cellsC, cellsN);
  report("scrollTo(last) to the last cell drawn (ms):", scrollC, scrollN);
  report("resident memory, last cell shown (MB):", memoryC, memoryN);
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s CORVANTO GRID_BUNDLE NATIVE_GRID\n", argv[0]);
    return 2;
  }
  // A failure unwinds, so that the session's programs and folders go with it.
  try {
    return benchmark(argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
