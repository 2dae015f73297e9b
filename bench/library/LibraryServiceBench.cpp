// corvanto_library_bench CORVANTO WORK_FOLDER [PROBE_LOOP]
// Times the library service end to end: start-up to the first answered "/list" with an empty
// library and with 200 videos whose probes are cached, and the first full scan of the 200 videos. With the
// library benchmark's kesti_probe_loop it prints the in-process probe time beside corvanto's.
#include "tests/support/Subprocess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvanto::testing::runProcess;
using corvanto::testing::Subprocess;
using namespace std::chrono_literals;

// Also the divisor for the per-video figure, so the library built in main must hold exactly this
// many clips.
constexpr int kVideos = 200;

// Takes a copy, so the caller's order survives the sort. The list must not be empty; five values
// give index 2, the third smallest, and an even count gives the upper of the two middle values.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// The port corvanto will take: the first from 8090 up that nothing holds.
int firstFreePort() {
  for (int port = 8090;; ++port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    // Binding to every local address, not just loopback, also fails when a program holds the port
    // on one particular interface.
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (free) return port;
  }
}

// Whether "/list" on the port answers 200 now.
bool listAnswers(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in address = loopback(port);
  bool answered = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET /list HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // Exactly the length of "HTTP/1.1 200", with no room for a terminator, which is why the
    // comparison below passes the size explicitly.
    char status[12] = {};
    std::size_t got = 0;
    // MSG_NOSIGNAL turns a connection closed by the peer into a failed send; otherwise SIGPIPE
    // would end the benchmark.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      // A read may bring only part of the status, say 5 bytes and then 7, so it goes on until 12
      // have arrived, the peer closes or an error occurs.
      for (ssize_t n; got < sizeof status && (n = ::recv(fd, status + got, sizeof status - got, 0)) > 0;) got += n;
    }
    answered = got == sizeof status && std::string(status, sizeof status) == "HTTP/1.1 200";
  }
  ::close(fd);
  return answered;
}

// Milliseconds from launch to the first "/list" answered; the run is then ended with SIGTERM.
double timeToFirstList(const std::string& corvanto, const fs::path& library, const fs::path& dataHome) {
  // Done before the clock starts, so the search for a port is not part of the measured time.
  const int expectedPort = firstFreePort();
  // The asking thread reads the port while the output check below may change it, hence the atomic.
  std::atomic<int> port{expectedPort};
  std::atomic<bool> answered{false};
  std::atomic<bool> stop{false};
  const auto start = std::chrono::steady_clock::now();
  Subprocess process({corvanto, "--headless", "--", library.string(), "--no-announce", "--no-upnp"},
                     {{"XDG_DATA_HOME", dataHome.string()}});
  std::chrono::steady_clock::time_point firstAnswer;
  std::thread asking([&] {
    while (!stop && !listAnswers(port)) std::this_thread::sleep_for(2ms);
    // Also reached when stop ends the loop without an answer; the time then means nothing, and
    // done, already set by then, keeps it from being used.
    firstAnswer = std::chrono::steady_clock::now();
    answered = true;
  });
  // Should another program take the port first, corvanto names the one it took.
  static const std::regex serving("Serving \\d+ videos on port (\\d+)");
  const bool done = process.waitUntil(
      [&](const std::string& out, const std::string&) {
        std::smatch match;
        if (std::regex_search(out, match, serving)) port = std::stoi(match[1]);
        return answered.load();
      },
      300s);
  stop = true;
  // The join must come before firstAnswer is read, since that is a plain variable written by the
  // thread. It is needed after a timeout too: destroying a joinable thread terminates the program.
  asking.join();
  if (!done) {
    std::fprintf(stderr, "corvanto did not answer /list:\n%s\n", process.err().c_str());
    std::exit(1);
  }
  const double elapsed = std::chrono::duration<double, std::milli>(firstAnswer - start).count();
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
  // Whatever WORK_FOLDER held is deleted here and again at the end, so it must be a folder with
  // nothing to keep.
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
    // Twenty videos to a folder: number 45 becomes library/folder2/video45.mp4.
    const fs::path to = work / "library" / ("folder" + std::to_string(i / 20)) / ("video" + std::to_string(i) + ".mp4");
    fs::create_directories(to.parent_path());
    fs::copy_file(clip, to);
  }

  std::vector<double> empty, scans, cached;
  for (int run = 0; run < 5; ++run) empty.push_back(timeToFirstList(corvanto, work / "empty", work / "data-empty"));
  for (int run = 0; run < 3; ++run) {
    // A new data folder for each run, so that no scan finds the probes of an earlier one.
    const fs::path data = work / ("data-" + std::to_string(run));
    scans.push_back(timeToFirstList(corvanto, work / "library", data));
  }
  // Reuses the data folder filled by the first scan above, so this loop has to come after it.
  for (int run = 0; run < 5; ++run) cached.push_back(timeToFirstList(corvanto, work / "library", work / "data-0"));

  const double emptyMs = median(empty);
  const double cachedMs = median(cached);
  const double scanMs = median(scans);
  // Start-up is taken out first: a 4200 ms scan and a 200 ms empty start give 4000 / 200 = 20 ms.
  // This is elapsed time shared out over the videos, so probes that overlap make it smaller than
  // the length of one probe.
  const double perVideo = (scanMs - emptyMs) / kVideos;
  std::printf("start-up to first /list, empty library:     %9.1f ms (median of 5)\n", emptyMs);
  std::printf("start-up to first /list, %d videos cached: %9.1f ms (median of 5), %.2fx the empty start-up\n",
              kVideos, cachedMs, cachedMs / emptyMs);
  std::printf("first full scan of %d videos to /list:     %9.1f ms (median of 3)\n", kVideos, scanMs);
  std::printf("per-video probe in corvanto:                 %9.2f ms\n", perVideo);
  if (argc > 3 && argv[3][0] != '\0') {
    // Width 480 and 21 runs; the loop prints just its median in milliseconds, which stod reads
    // below. If it fails, the comparison is left out and the benchmark still succeeds.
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
