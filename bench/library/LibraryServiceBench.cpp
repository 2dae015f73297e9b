// corvanto_library_bench CORVANTO WORK_FOLDER [PROBE_LOOP]
// Times the library service end to end: start-up to serving with an empty library and with
// 200 videos whose probes are cached, and the first full scan of the 200 videos. With the
// library benchmark's kesti_probe_loop it prints the in-process probe time beside corvanto's.
#include "tests/support/Subprocess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvanto::testing::runProcess;
using corvanto::testing::Subprocess;
using namespace std::chrono_literals;

constexpr int kVideos = 200;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Milliseconds from launch to the "Serving" line; the run is then ended with SIGTERM.
double timeToServing(const std::string& corvanto, const fs::path& library, const fs::path& dataHome) {
  const auto start = std::chrono::steady_clock::now();
  Subprocess process({corvanto, "--headless", "--", library.string(), "--no-announce"},
                     {{"XDG_DATA_HOME", dataHome.string()}});
  if (!process.waitForOutput("Serving ", 300s)) {
    std::fprintf(stderr, "corvanto did not serve:\n%s\n", process.err().c_str());
    std::exit(1);
  }
  const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  process.sendSignal(SIGTERM);
  process.wait(30s);
  return elapsed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CORVANTO WORK_FOLDER [PROBE_LOOP]\n", argv[0]);
    return 2;
  }
  const std::string corvanto = argv[1];
  const fs::path work = argv[2];
  fs::remove_all(work);
  fs::create_directories(work / "empty");
  const fs::path clip = work / "clip.mp4";
  const auto made = runProcess({"/usr/bin/ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc=size=640x360:rate=25", "-t", "4", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                                clip.string()});
  if (made.status != 0) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", made.err.c_str());
    return 1;
  }
  for (int i = 0; i < kVideos; ++i) {
    const fs::path to = work / "library" / ("folder" + std::to_string(i / 20)) / ("video" + std::to_string(i) + ".mp4");
    fs::create_directories(to.parent_path());
    fs::copy_file(clip, to);
  }

  std::vector<double> empty, scans, cached;
  for (int run = 0; run < 5; ++run) empty.push_back(timeToServing(corvanto, work / "empty", work / "data-empty"));
  for (int run = 0; run < 3; ++run) {
    const fs::path data = work / ("data-" + std::to_string(run));
    scans.push_back(timeToServing(corvanto, work / "library", data));
  }
  for (int run = 0; run < 5; ++run) cached.push_back(timeToServing(corvanto, work / "library", work / "data-0"));

  const double emptyMs = median(empty);
  const double cachedMs = median(cached);
  const double scanMs = median(scans);
  const double perVideo = (scanMs - emptyMs) / kVideos;
  std::printf("start-up to serving, empty library:         %9.1f ms (median of 5)\n", emptyMs);
  std::printf("start-up to serving, %d videos cached:     %9.1f ms (median of 5), %.2fx the empty start-up\n",
              kVideos, cachedMs, cachedMs / emptyMs);
  std::printf("first full scan of %d videos to serving:   %9.1f ms (median of 3)\n", kVideos, scanMs);
  std::printf("per-video probe in corvanto:                 %9.2f ms\n", perVideo);
  if (argc > 3 && argv[3][0] != '\0') {
    const auto loop = runProcess({argv[3], clip.string(), (work / "loop.jpg").string(), "480", "21"});
    if (loop.status == 0) {
      const double inProcess = std::stod(loop.out);
      std::printf("per-video probe in process (kesti_probe_loop): %7.2f ms; corvanto/in-process = %.2f\n",
                  inProcess, perVideo / inProcess);
    }
  }
  fs::remove_all(work);
  return 0;
}
