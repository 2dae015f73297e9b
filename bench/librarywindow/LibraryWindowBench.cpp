// corvanto_library_window_bench [--library DIR] [--pictures DIR] CORVANTO
// In one private X session (Xvfb with no window manager, the cairo renderer, HOME and the XDG
// folders in a temporary folder), alternately starts corvanto (announcing off) on an empty
// library folder with fresh app data, and on a library of 10,000 videos with the app data of a
// run that probed them all (a fresh copy each time). From the frames X DAMAGE reports and the
// screen's pixels it measures:
//   - exec to the first drawn frame, and to the library shown: for 10,000 videos the first frame
//     with thumbnails (a test pattern's colour bars on screen), for the empty library the first
//     frame;
//   - resident memory once the window has settled (it stopped drawing and the app stopped working);
//   - with 10,000 videos, one key typed into the library (it goes to the search field), from the
//     key press reaching X to the first frame that shows the filtered grid: the first whose grid
//     (the screen from the first row of thumbnails down) is as good as that of the window settled
//     after the key; and to the first frame whose whole window is, the search field's own focus
//     transition included;
//   - with 10,000 videos and the search cleared again, resident memory after paging through the
//     whole grid (Page Down, a key a frame) to its last card, and again after paging back up to
//     its first: the decoded thumbnails are bounded, so the second pass should not add to the first.
// Prints medians of 5 runs, the ratios to the empty library and the goals. With --pictures, the
// screens it decided on (thumbnails shown; before the key, filtered grid drawn, window drawn, settled) are
// written there as PPM images (and the settled empty window), the last run's overwriting the
// earlier ones.
#include "BusyCheck.h"
#include "FrameWatch.h"
#include "MeasuredProgram.h"
#include "PreparedLibrary.h"
#include "ScreenGrab.h"
#include "tests/support/GuiSession.h"
#include "tests/support/Subprocess.h"
#include "tests/support/TempDirectory.h"
#include "tests/support/ViewTree.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using corvanto::bench::BusyCheck;
using corvanto::bench::FrameWatch;
using corvanto::bench::median;
using corvanto::bench::MeasuredProgram;
using corvanto::bench::Picture;
using corvanto::bench::PreparedLibrary;
using corvanto::bench::residentMb;
using corvanto::bench::ScreenGrab;
using corvanto::testing::GuiSession;
using corvanto::testing::Subprocess;
using namespace std::chrono_literals;
using WallClock = FrameWatch::WallClock;

constexpr int kRuns = 5;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// Past this many frames after the key the window is animating, not settling.
constexpr size_t kMostFrames = 60;
// The window counts as settled after this long without a frame or work (see BusyCheck). Longer
// than the half second the app gives a new server to fail before it says it is serving.
constexpr auto kQuiet = 1000ms;
// A frame shows the filtered grid when it differs from the settled picture by at most this
// share of what the key changed: a blinking caret or a fading scrollbar may still differ.
constexpr long kSettledShare = 10;
// A row of the screen holds thumbnails when it shows this many pixels of each of four hues.
constexpr long kColourBarPixels = 20;
// The keys of one step of a pass, about one a frame, so that no row of the grid is skipped; and
// the steps a pass may take: well past the 10,000 cards at a screen of cards a key. The wheel
// would not do: GTK speeds a long turn up until it leaps over thousands of rows.
constexpr int kPageKeys = 20;
constexpr int kPageKeyDelayMs = 20;
constexpr int kMostPageSteps = 200;

// From the key press reaching X: to the first frame drawn after it, to the filtered grid, and to
// the whole window as it settles.
struct Filtering {
  double firstFrameMs = 0;
  double drawnMs = 0;
  double windowMs = 0;
};

// Resident memory after paging through the whole grid down once, and back up.
struct Scrolling {
  double onceMb = 0;
  double twiceMb = 0;
};

// What the grid shows, as the app describes it: its item count and the indices of its cells.
struct GridCells {
  long count = 0;
  long first = -1;
  long last = -1;
};

struct Sample {
  double firstFrameMs = 0;
  double shownMs = 0;
  double residentMb = 0;
  std::optional<Filtering> filter;
  std::optional<Scrolling> scrolling;
};

struct Rectangle {
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
};

// 10000 as "10,000".
std::string grouped(int number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

double ms(WallClock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

class Bench {
 public:
  Bench(const std::string& corvanto, const fs::path& libraryFolder, const fs::path& pictures)
      : pictures_(pictures),
        session_({.windowManager = false, .width = kScreenWidth, .height = kScreenHeight}),
        watch_(session_.display()),
        screen_(session_.display()),
        corvanto_(corvanto),
        library_(PreparedLibrary::at(libraryFolder, corvanto, session_.environment())) {
    // A blinking caret in the search field would keep the window from ever settling.
    const fs::path settings = fs::path(session_.environment().at("XDG_CONFIG_HOME")) / "gtk-4.0" / "settings.ini";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << "[Settings]\ngtk-cursor-blink = false\n";
  }

  Sample measureEmpty() {
    const fs::path run = fs::path(session_.scratch()) / "run";
    fs::remove_all(run);
    fs::create_directories(run / "empty-library");
    auto environment = session_.environment();
    environment["XDG_DATA_HOME"] = (run / "data").string();

    watch_.restart();
    const auto exec = WallClock::now();
    MeasuredProgram app(run / "logs", {corvanto_, "--", "--no-announce", "--no-upnp", (run / "empty-library").string()}, environment);
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    std::optional<WallClock::time_point> first;
    while (!first) {
      if (std::chrono::steady_clock::now() > deadline) app.fail("drew no frame within a minute");
      if (app.ended()) app.fail("ended before it drew a frame");
      if (const auto frames = watch_.poll(); !frames.empty()) first = frames.front();
      std::this_thread::sleep_for(1ms);
    }
    Sample sample;
    sample.firstFrameMs = sample.shownMs = ms(*first - exec);
    settle(app);
    if (!pictures_.empty()) keep(screen_.grab(), "empty");
    sample.residentMb = residentMb(app.pid());
    app.stop();
    return sample;
  }

  // `scroll`: also pages through the whole grid after the key, for memory.
  Sample measureLibrary(bool scroll) {
    const fs::path run = fs::path(session_.scratch()) / "run";
    fs::remove_all(run);
    library_.copyDataTo(run / "data");
    auto environment = session_.environment();
    environment["XDG_DATA_HOME"] = (run / "data").string();

    watch_.restart();
    const auto exec = WallClock::now();
    environment["CORVANTO_VIEW_TREE"] = (run / "views.json").string();
    MeasuredProgram app(run / "logs", {corvanto_, "--", "--no-announce", "--no-upnp", library_.videos().string()}, environment);
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::optional<WallClock::time_point> first, shown;
    while (!shown) {
      if (std::chrono::steady_clock::now() > deadline) app.fail("showed no thumbnails within two minutes");
      if (app.ended()) app.fail("ended before it showed thumbnails");
      const auto frames = watch_.poll();
      if (!frames.empty()) {
        if (!first) first = frames.front();
        if (const Picture picture = screen_.grab(); picture.hasColourBars()) {
          shown = frames.back();
          keep(picture, "shown");
        }
      }
      std::this_thread::sleep_for(1ms);
    }
    Sample sample;
    sample.firstFrameMs = ms(*first - exec);
    sample.shownMs = ms(*shown - exec);
    settle(app);
    sample.residentMb = residentMb(app.pid());
    sample.filter = measureFilter(app, environment);
    if (sample.filter && scroll) sample.scrolling = measureScrolling(app, run / "views.json");
    app.stop();
    return sample;
  }

  // Why the last run measured no filtering, or no scrolling.
  const std::string& unfilteredReason() const { return unfilteredReason_; }
  const std::string& unscrolledReason() const { return unscrolledReason_; }

 private:
  // Waits for the window to stop drawing and the app to stop working (a rescan after the cached
  // library is shown, for one); goes on with a note when it does not.
  void settle(const MeasuredProgram& app) {
    if (!watch_.waitForQuiet(kQuiet, 30s, app.pid())) std::fprintf(stderr, "note: the app was still busy after 30 s\n");
  }

  std::string xdotool(const std::vector<std::string>& arguments) const {
    const auto answer = session_.xdotool(arguments, 10s);
    if (!answer) throw std::runtime_error("xdotool " + arguments.front() + " failed");
    return *answer;
  }

  Rectangle geometry(const std::string& window) const {
    std::istringstream shell(xdotool({"getwindowgeometry", "--shell", window}));
    Rectangle rectangle;
    for (std::string line; std::getline(shell, line);) {
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const std::string key = line.substr(0, equals);
      const int value = std::stoi(line.substr(equals + 1));
      if (key == "X") rectangle.x = value;
      if (key == "Y") rectangle.y = value;
      if (key == "WIDTH") rectangle.width = value;
      if (key == "HEIGHT") rectangle.height = value;
    }
    return rectangle;
  }

  // Focuses the window with the pointer outside it (no hover, no tooltip), types the search key
  // and times the frames after it; nothing when the key changed nothing on screen.
  std::optional<Filtering> measureFilter(const MeasuredProgram& app, const std::map<std::string, std::string>& environment) {
    const auto window = session_.waitForWindow(app.pid(), 10s);
    if (!window) app.fail("has no visible window");
    const Rectangle frame = geometry(*window);
    std::optional<std::pair<int, int>> outside;
    for (const auto& [x, y] : {std::pair{kScreenWidth - 1, kScreenHeight - 1}, std::pair{0, kScreenHeight - 1},
                               std::pair{kScreenWidth - 1, 0}, std::pair{0, 0}}) {
      if (!frame.contains(x, y)) outside = std::pair{x, y};
    }
    if (!outside) app.fail("covers the whole screen: no place to park the pointer");
    xdotool({"mousemove", std::to_string(outside->first), std::to_string(outside->second)});
    xdotool({"windowfocus", "--sync", *window});
    watch_.watchKeyPresses(std::stoul(*window));
    settle(app);
    const Picture before = screen_.grab();
    watch_.takeKeyPresses();

    // Each frame's picture is read as soon as its damage is seen, and stands for that frame.
    Subprocess typing({"/usr/bin/xdotool", "key", PreparedLibrary::kSearchKey}, environment);
    std::optional<WallClock::time_point> key;
    std::vector<std::pair<WallClock::time_point, Picture>> pictures;
    auto lastActivity = std::chrono::steady_clock::now();
    BusyCheck check(app.pid());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
      const auto frames = watch_.poll();
      const auto now = std::chrono::steady_clock::now();
      if (const auto keys = watch_.takeKeyPresses(); !key && !keys.empty()) {
        key = keys.front();
        lastActivity = now;
      }
      if (!key) continue;
      if (!frames.empty()) {
        lastActivity = now;
        pictures.emplace_back(frames.back(), screen_.grab());
      }
      if (check.busy()) lastActivity = now;
      if (pictures.empty() && now - lastActivity > 3s) break;
      if (!pictures.empty() && now - lastActivity >= kQuiet) break;
      if (pictures.size() > kMostFrames) break;
    }
    typing.wait(10s);
    if (!key) app.fail("never received the typed key: was the window focused?");
    if (pictures.empty()) {
      unfilteredReason_ = "the key drew nothing within 3 s of the app's last work";
      return std::nullopt;
    }
    if (pictures.size() > kMostFrames || std::chrono::steady_clock::now() - lastActivity < kQuiet) {
      unfilteredReason_ = "the window did not settle within 10 s of the key";
      return std::nullopt;
    }
    const Picture& settled = pictures.back().second;
    const long changed = before.differingPixels(settled);
    if (changed == 0) {
      unfilteredReason_ = "the key left the screen as it was";
      return std::nullopt;
    }
    keep(before, "filter-before");
    keep(settled, "filter-settled");
    const auto top = thumbnailsTop(settled);
    if (!top) {
      unfilteredReason_ = "the settled window shows no thumbnails";
      return std::nullopt;
    }
    const Picture settledGrid = settled.rows(*top, settled.height);
    const long gridChanged = before.rows(*top, before.height).differingPixels(settledGrid);
    if (gridChanged == 0) {
      unfilteredReason_ = "the key left the grid as it was";
      return std::nullopt;
    }
    std::optional<WallClock::time_point> gridDrawn, windowDrawn;
    for (const auto& [when, picture] : pictures) {
      if (!gridDrawn && picture.rows(*top, picture.height).differingPixels(settledGrid) * kSettledShare <= gridChanged) {
        gridDrawn = when;
        keep(picture, "filter-drawn");
      }
      if (!windowDrawn && picture.differingPixels(settled) * kSettledShare <= changed) {
        windowDrawn = when;
        keep(picture, "filter-window");
      }
    }
    if (!gridDrawn || !windowDrawn) return std::nullopt;
    return Filtering{ms(pictures.front().first - *key), ms(*gridDrawn - *key), ms(*windowDrawn - *key)};
  }

  // The first row of the screen that shows thumbnails' colour bars: where the grid's cards begin.
  static std::optional<int> thumbnailsTop(const Picture& picture) {
    for (int y = 0; y < picture.height; ++y) {
      if (picture.rows(y, y + 1).hasColourBars(4, kColourBarPixels)) return y;
    }
    return std::nullopt;
  }

  // The grid's count and the indices of its cells, through the app's view-tree hook; nothing
  // when it does not answer within 10 s.
  std::optional<GridCells> gridCells(const MeasuredProgram& app, const fs::path& file) const {
    std::optional<GridCells> found;
    corvanto::testing::forEachView(
        corvanto::testing::readViewTree(app.pid(), file, 10s, [&] { return app.ended(); }), [&](const nlohmann::json& view) {
          if (found || view.value("kind", "") != "grid") return;
          GridCells cells{view.value("count", 0L)};
          for (const auto& cell : view.value("cells", nlohmann::json::array())) {
            const long index = cell.value("index", -1L);
            cells.first = cells.first < 0 ? index : std::min(cells.first, index);
            cells.last = std::max(cells.last, index);
          }
          found = cells;
        });
    return found;
  }

  // Pages through the grid until its cells reach the end `down` says (the last card, or the
  // first), then waits for the window to settle. False when the end was not reached within
  // kMostPageSteps steps.
  bool pageToEnd(const MeasuredProgram& app, const fs::path& treeFile, bool down) {
    const std::string key = down ? "Page_Down" : "Page_Up";
    for (int step = 0; step < kMostPageSteps; ++step) {
      const auto cells = gridCells(app, treeFile);
      if (!cells) app.fail("did not describe its views");
      if (down ? cells->last == cells->count - 1 : cells->first == 0) {
        settle(app);
        return true;
      }
      xdotool({"key", "--repeat", std::to_string(kPageKeys), "--delay", std::to_string(kPageKeyDelayMs), key});
    }
    return false;
  }

  // Clears the search (the field has the focus after the key) and leaves it with Return, which
  // gives the grid the keys; waits for the whole library in the grid and pages it down and up.
  std::optional<Scrolling> measureScrolling(const MeasuredProgram& app, const fs::path& treeFile) {
    xdotool({"key", "BackSpace", "Return"});
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (;;) {
      const auto cells = gridCells(app, treeFile);
      if (!cells) app.fail("did not describe its views");
      if (cells->count == PreparedLibrary::kVideos) break;
      if (std::chrono::steady_clock::now() > deadline) {
        unscrolledReason_ = "clearing the search did not bring the whole library back within 10 s";
        return std::nullopt;
      }
      std::this_thread::sleep_for(20ms);
    }
    settle(app);
    Scrolling scrolling;
    if (!pageToEnd(app, treeFile, true)) {
      unscrolledReason_ = "Page Down did not reach the grid's last card";
      return std::nullopt;
    }
    scrolling.onceMb = residentMb(app.pid());
    if (!pageToEnd(app, treeFile, false)) {
      unscrolledReason_ = "Page Up did not bring the grid back to its first card";
      return std::nullopt;
    }
    scrolling.twiceMb = residentMb(app.pid());
    keep(screen_.grab(), "scrolled");
    return scrolling;
  }

  void keep(const Picture& picture, const std::string& name) const {
    if (!pictures_.empty()) picture.writePpm((pictures_ / (name + ".ppm")).string());
  }

  fs::path pictures_;
  GuiSession session_;
  FrameWatch watch_;
  ScreenGrab screen_;
  std::string corvanto_;
  PreparedLibrary library_;
  std::string unfilteredReason_;
  std::string unscrolledReason_;
};

void printRow(const char* what, double library, double empty, const char* goal) {
  std::printf("%-40s %10.1f %10.1f %7.2f   %s\n", what, library, empty, library / empty, goal);
}

int benchmark(const std::string& corvanto, const fs::path& libraryFolder, const fs::path& pictures) {
  if (!pictures.empty()) fs::create_directories(pictures);
  Bench bench(corvanto, libraryFolder, pictures);
  // One warm-up of each, so that both start from a warm page cache.
  bench.measureEmpty();
  bench.measureLibrary(false);
  std::vector<double> firstL, firstE, shownL, shownE, memoryL, memoryE, keyFrame, filter, window, once, twice, flat,
      grown;
  for (int run = 0; run < kRuns; ++run) {
    const Sample empty = bench.measureEmpty();
    const Sample library = bench.measureLibrary(true);
    firstE.push_back(empty.firstFrameMs), firstL.push_back(library.firstFrameMs);
    shownE.push_back(empty.shownMs), shownL.push_back(library.shownMs);
    memoryE.push_back(empty.residentMb), memoryL.push_back(library.residentMb);
    if (library.filter) {
      keyFrame.push_back(library.filter->firstFrameMs);
      filter.push_back(library.filter->drawnMs);
      window.push_back(library.filter->windowMs);
    }
    if (library.scrolling) {
      once.push_back(library.scrolling->onceMb);
      twice.push_back(library.scrolling->twiceMb);
      flat.push_back(library.scrolling->twiceMb / library.scrolling->onceMb);
      grown.push_back(library.scrolling->twiceMb / library.residentMb);
    }
  }
  std::printf("the window with %s cached videos against an empty library, median of %d runs\n",
              grouped(PreparedLibrary::kVideos).c_str(), kRuns);
  std::printf("(on a shared machine the figures are noisy: compare ratios, run again when in doubt)\n");
  std::printf("%-40s %10s %10s %7s   %s\n", "", grouped(PreparedLibrary::kVideos).c_str(), "empty", "ratio", "goal");
  printRow("exec to first drawn frame (ms)", median(firstL), median(firstE), "");
  printRow("exec to library shown (ms)", median(shownL), median(shownE), "ratio at most 1.5");
  printRow("resident memory, library shown (MB)", median(memoryL), median(memoryE), "");
  std::printf("  library shown: with %s videos the first frame with thumbnails, empty the first frame\n",
              grouped(PreparedLibrary::kVideos).c_str());
  if (int(filter.size()) == kRuns) {
    std::printf("%-40s %10.1f\n", "key to first frame after it (ms)", median(keyFrame));
    std::printf("%-40s %10.1f %10s %7s   %s\n", "key to filtered grid drawn (ms)", median(filter), "", "",
                "at most 100 ms");
    std::printf("%-40s %10.1f\n", "key to whole window drawn (ms)", median(window));
  } else {
    std::printf("%-40s %10s   (%d of %d runs filtered; %s)\n", "key to filtered grid drawn (ms)", "n/a",
                int(filter.size()), kRuns, bench.unfilteredReason().c_str());
  }
  std::printf("  key to filtered grid: \"%s\" typed into the library keeps %s of %s titles; measured from the key\n"
              "  press reaching X to the first frame whose grid (the screen from the first row of thumbnails\n"
              "  down) differs from the settled one by at most 1/%ld of what the key changed there; the whole\n"
              "  window likewise, with the search field's focus transition\n",
              PreparedLibrary::kSearchKey, grouped(PreparedLibrary::kMatchingTitles).c_str(),
              grouped(PreparedLibrary::kVideos).c_str(), kSettledShare);
  if (int(flat.size()) == kRuns) {
    std::printf("%-40s %10.1f\n", "resident memory, scrolled once (MB)", median(once));
    std::printf("%-40s %10.1f\n", "resident memory, scrolled twice (MB)", median(twice));
    std::printf("%-40s %10.2f %10s %7s   %s\n", "scrolled twice / scrolled once", median(flat), "", "",
                "at most 1.10");
    std::printf("%-40s %10.2f\n", "scrolled twice / library shown", median(grown));
    std::printf("  scrolled: the search cleared, Page Down through the grid to its last card (once), then\n"
                "  Page Up back to its first (twice)\n");
  } else {
    std::printf("%-40s %10s   (%d of %d runs scrolled; %s)\n", "resident memory, scrolled twice (MB)", "n/a",
                int(flat.size()), kRuns, bench.unscrolledReason().c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path libraryFolder = CORVANTO_BENCH_LIBRARY;
  fs::path pictures;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--library" && i + 1 < argc) {
      libraryFolder = argv[++i];
    } else if (std::string(argv[i]) == "--pictures" && i + 1 < argc) {
      pictures = fs::absolute(argv[++i]);
    } else {
      positional.push_back(argv[i]);
    }
  }
  if (positional.size() != 1) {
    std::fprintf(stderr, "usage: %s [--library DIR] [--pictures DIR] CORVANTO\n", argv[0]);
    return 2;
  }
  // A failure unwinds, so that the session's programs and folders go with it.
  try {
    return benchmark(fs::absolute(positional[0]).string(), libraryFolder, pictures);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
