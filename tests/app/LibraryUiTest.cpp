#include "tests/support/FreePort.h"
#include "tests/support/GuiSession.h"
#include "tests/support/RecordingDesktop.h"
#include "tests/support/SampleVideo.h"
#include "tests/support/ViewTree.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <source_location>
#include <sstream>
#include <thread>

namespace corvanto::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// Where the window draws things, from its top left corner: the first card's thumbnail, the
// distance between cards, and the header's buttons. The window opens at 1100×720, which holds
// four columns of cards.
constexpr int kThumbnailLeft = 28, kThumbnailTop = 106, kThumbnailWidth = 243, kThumbnailHeight = 126;
constexpr int kCardPitchX = 267, kCardPitchY = 200, kColumns = 4;
constexpr int kSettingsButtonX = 988, kHeaderButtonY = 34, kSortBySizeX = 1050, kSortY = 73, kSearchClearX = 939;
// In the settings panel, with one folder, one hidden video and one file that cannot be read.
constexpr int kShowAgainX = 1032, kShowAgainY = 650, kRescanX = 990, kRescanY = 487;
constexpr int kLoginSwitchX = 1050, kLoginSwitchY = 572, kCloseButtonX = 1068, kPortX = 990, kPortY = 358;
// The server's address in the header, after "Serving 160 videos at".
constexpr int kAddressLinkX = 240, kAddressLinkY = 46;

// A one-second video of a test picture; false when ffmpeg could not make it.
::testing::AssertionResult makeClip(const fs::path& path) {
  const auto made = makeSampleVideo(path, {.size = "320x180"});
  if (made.status == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "ffmpeg: " << made.err;
}

bool isColourful(Image::Rgb p) { return std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 150; }

// One library of generated videos for every run: 158 "Clip NNN", so that reading them takes a
// moment, two "Gamma Ray N" (the second the largest file), and one file that is no video.
class Library {
 public:
  explicit Library(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder);
    const auto make = [&](const std::string& source, const std::string& size, int seconds, const fs::path& to) {
      const auto made = makeSampleVideo(to, {.picture = source, .size = size, .seconds = seconds});
      ASSERT_EQ(made.status, 0) << made.err;
    };
    make("testsrc", "320x180", 1, folder / "Clip 001.mp4");
    for (int i = 2; i <= 158; ++i) {
      const std::string number = std::to_string(i);
      fs::copy_file(folder / "Clip 001.mp4", folder / ("Clip " + std::string(3 - number.size(), '0') + number + ".mp4"));
    }
    make("smptebars", "640x360", 2, folder / "Gamma Ray 1.mp4");
    make("testsrc2", "1280x720", 4, folder / "Gamma Ray 2.mp4");
    std::ofstream(folder / "Zebra Broken.mp4") << std::string(4096, 'x');
  }

  fs::path path(const std::string& name) const { return folder_ / name; }
  const fs::path& folder() const { return folder_; }

 private:
  fs::path folder_;
};

// The app with the bundled UI in a private desktop whose default application records what it
// opens and whose file manager records what it shows.
class LibraryUi : public ::testing::Test {
 protected:
  void SetUp() override {
    environment_ = session_.environment();
    environment_["CORVANTO_VIEW_TREE"] = viewTreeFile().string();
    installRecorder(environment_, session_.scratch(), {"video/mp4", "x-scheme-handler/http"}, launched());
    fileManager_ = std::make_unique<Subprocess>(
        std::vector<std::string>{"/usr/bin/python3", fileManagerScript(), shown().string()}, environment_);
    ASSERT_TRUE(fileManager_->waitForOutput("ready", 30s)) << fileManager_->err();
    fs::create_directories(screenshots());
  }

  std::unique_ptr<Subprocess> start(std::map<std::string, std::string> extra = {}, std::vector<std::string> folders = {}) {
    auto environment = environment_;
    for (auto& [name, value] : extra) environment[name] = value;
    std::vector<std::string> argv = {CORVANTO_EXECUTABLE, "--", "--no-announce", "--no-upnp"};
    argv.insert(argv.end(), folders.begin(), folders.end());
    auto corvanto = std::make_unique<Subprocess>(argv, environment);
    EXPECT_TRUE(findWindow(*corvanto));
    return corvanto;
  }

  // Takes the process's window, once mapped, as the one clicks and pixels are relative to.
  bool findWindow(Subprocess& process) {
    app_ = &process;
    const auto window = session_.waitForWindow(process.pid());
    if (!window) return false;
    window_ = *window;
    const auto geometry = session_.windowGeometry(*window);
    left_ = geometry ? geometry->x : 0;
    top_ = geometry ? geometry->y : 0;
    return geometry.has_value();
  }

  // Whether the process shows a window: neither hidden nor minimised.
  bool showsWindow(const Subprocess& process) const {
    return session_.xdotool({"search", "--onlyvisible", "--pid", std::to_string(process.pid())}).has_value();
  }

  // The HTTP status a GET of the address answers, or what curl says instead.
  std::string statusOf(const std::string& url) const {
    return session_.run({"/usr/bin/curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", url}, 5s).out;
  }

  // Presses the close button and waits for the question it asks the first time: answers the
  // place of its main answer, Keep serving, with Quit to its right.
  std::optional<std::pair<int, int>> closeAndWaitForQuestion(const std::string& name = "") const {
    click(kCloseButtonX, kHeaderButtonY);
    session_.xdotool({"mousemove", "0", "0"});
    const Image asked = waitForScreen([&](const Image& shot) { return toastButton(shot).has_value(); }, 20s);
    if (!name.empty()) screen(name);
    return toastButton(asked);
  }

  void stop(std::unique_ptr<Subprocess> corvanto) {
    corvanto->sendSignal(SIGTERM);
    EXPECT_EQ(corvanto->wait(30s).status, 0) << corvanto->err();
  }

  Image screen(const std::string& name = "") const {
    return session_.screenshot(name.empty() ? "" : (screenshots() / (name + ".png")).string());
  }

  // Takes screenshots until `done` holds for one, within the time; answers the last one.
  Image waitForScreen(const std::function<bool(const Image&)>& done, std::chrono::seconds timeout = 60s) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Image image = screen();
    while (!done(image) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(100ms);
      image = screen();
    }
    return image;
  }

  // Checks `done` until it holds, within the time; answers whether it did.
  static bool eventually(const std::function<bool()>& done, std::chrono::seconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(100ms);
    }
    return true;
  }

  // Waits for the grid to mark these of its first twelve cards selected; a slow build takes a
  // moment per key. With a name, also that they are drawn so, on a screenshot of that name.
  void expectSelected(const std::vector<bool>& expected, const std::string& name = "",
                      std::source_location where = std::source_location::current()) const {
    std::vector<bool> marked;
    EXPECT_TRUE(eventually([&] { return (marked = selectedCards()) == expected; }))
        << "at line " << where.line() << ": " << ::testing::PrintToString(marked);
    if (name.empty()) return;
    const Image image = waitForScreen([&](const Image& shot) { return drawnSelected(shot) == expected; }, 20s);
    screen(name);
    EXPECT_EQ(drawnSelected(image), expected) << "at line " << where.line();
  }

  static bool hasClass(const json& view, const std::string& name) {
    const auto& classes = view["classes"];
    return std::find(classes.begin(), classes.end(), name) != classes.end();
  }

  // Each view of the window's script, as the app describes it through its test hook; none when
  // it does not answer.
  void forEachView(const std::function<void(const json&)>& visit) const {
    corvanto::testing::forEachView(readViewTree(app_->pid(), viewTreeFile(), 10s), visit);
  }

  // The text of the search field, as the app describes it; empty when it does not answer.
  std::string searchText() const {
    std::string text;
    forEachView([&](const json& view) {
      if (view["kind"] == "input" && hasClass(view, "cv-search")) text = view.value("text", "");
    });
    return text;
  }

  // Which of the first twelve cards the library's grid marks selected; none at all when there
  // is no such grid.
  std::vector<bool> selectedCards() const {
    std::vector<bool> marked;
    forEachView([&](const json& view) {
      if (view["kind"] != "grid" || !hasClass(view, "cv-grid")) return;
      marked.assign(12, false);
      for (const auto& cell : view["cells"]) {
        const auto index = cell["index"].get<size_t>();
        if (index < marked.size()) marked[index] = hasClass(cell, "selected");
      }
    });
    return marked;
  }

  void click(int x, int y, const std::string& button = "1", int count = 1) const {
    session_.xdotool({"mousemove", std::to_string(left_ + x), std::to_string(top_ + y)});
    std::this_thread::sleep_for(100ms);
    session_.xdotool({"click", "--repeat", std::to_string(count), "--delay", "80", button});
    std::this_thread::sleep_for(300ms);
  }

  void key(const std::string& name) const {
    session_.xdotool({"key", name});
    std::this_thread::sleep_for(300ms);
  }

  // Card `index` of the first screen: its thumbnail's top left corner in the window.
  static std::pair<int, int> card(int index) {
    return {kThumbnailLeft + (index % kColumns) * kCardPitchX, kThumbnailTop + (index / kColumns) * kCardPitchY};
  }

  void clickCard(int index, const std::string& button = "1", int count = 1) const {
    const auto [x, y] = card(index);
    click(x + kThumbnailWidth / 2, y + kThumbnailHeight / 2, button, count);
  }

  // Which of the first screen's twelve cards show a thumbnail.
  std::vector<bool> thumbnails(const Image& image) const {
    std::vector<bool> shown;
    for (int index = 0; index < 12; ++index) {
      const auto [x, y] = card(index);
      int colourful = 0, samples = 0;
      for (int py = y + 4; py < y + kThumbnailHeight - 4; py += 4) {
        for (int px = x + 4; px < x + kThumbnailWidth - 4; px += 4) {
          colourful += isColourful(image.pixel(left_ + px, top_ + py));
          ++samples;
        }
      }
      shown.push_back(colourful * 4 > samples);
    }
    return shown;
  }

  // Which of the first screen's twelve cards are drawn selected: the selection outlines the card.
  std::vector<bool> drawnSelected(const Image& image) const {
    std::vector<bool> result;
    for (int index = 0; index < 12; ++index) {
      const auto [x, y] = card(index);
      result.push_back(isAccent(image.pixel(left_ + x - 7, top_ + y + kThumbnailHeight / 2)));
    }
    return result;
  }

  // The first `shown` of the twelve cards.
  static std::vector<bool> firstCards(int shown) {
    std::vector<bool> cards(12, false);
    for (int i = 0; i < shown; ++i) cards[i] = true;
    return cards;
  }

  static std::vector<bool> only(std::initializer_list<int> indexes) {
    std::vector<bool> cards(12, false);
    for (int index : indexes) cards[index] = true;
    return cards;
  }

  // A thin bar between the header and the grid, filled with the selection colour from the left:
  // early in a scan only a few pixels of it.
  bool showsProgressBar(const Image& image) const {
    for (int y = 90; y < kThumbnailTop - 8; ++y) {
      int accent = 0;
      for (int x = 24; x < 1076; ++x) accent += isAccent(image.pixel(left_ + x, top_ + y));
      if (accent >= 8) return true;
    }
    return false;
  }

  // The middle of one patch of the selection colour (a button) within the window's area, in the
  // window. The outlines of selected cards are no patch: they spread over the whole row.
  std::optional<std::pair<int, int>> accentPatch(const Image& image, Image::Area area, int fewest, int step = 1) const {
    const Image::Area inScreen{left_ + area.left, top_ + area.top, left_ + area.right, top_ + area.bottom};
    const auto centre = image.centreOf(isAccent, inScreen, fewest, step);
    if (!centre) return std::nullopt;
    const Image::Area button{centre->first - 80, centre->second - 24, centre->first + 81, centre->second + 25};
    if (image.countOf(isAccent, button, step) * 4 < image.countOf(isAccent, inScreen, step) * 3) return std::nullopt;
    return std::make_pair(centre->first - left_, centre->second - top_);
  }

  // The "Add folder" button of the empty state: the only patch of the selection colour.
  std::optional<std::pair<int, int>> addFolderButton(const Image& image) const {
    return accentPatch(image, {300, 200, 800, 700}, 200, 2);
  }

  // The main button of the message at the foot of the library (Undo, or the answer to a
  // question): the patch of the selection colour at the right of that row.
  std::optional<std::pair<int, int>> toastButton(const Image& image) const {
    return accentPatch(image, {700, 640, 1076, 716}, 100);
  }

  json storedSettings() const {
    const fs::path storage = fs::path(environment_.at("XDG_DATA_HOME")) / "com.kesti.corvanto";
    for (const auto& entry : fs::recursive_directory_iterator(storage)) {
      if (entry.path().filename() != "storage.json") continue;
      const json stored = json::parse(readFile(entry.path()));
      if (stored.contains("settings")) return json::parse(stored["settings"].get<std::string>());
    }
    return json();
  }

  fs::path launched() const { return session_.scratch() / "launched"; }
  fs::path shown() const { return session_.scratch() / "shown"; }
  fs::path viewTreeFile() const { return session_.scratch() / "views.json"; }
  static fs::path screenshots() { return CORVANTO_TEST_SCREENSHOTS; }

  GuiSession session_;
  std::map<std::string, std::string> environment_;
  std::unique_ptr<Subprocess> fileManager_;
  int left_ = 0, top_ = 0;
  std::string window_;
  // The app the window was taken from: its view tree is the one read.
  Subprocess* app_ = nullptr;
};

TEST_F(LibraryUi, FromTheFirstRunToASecondStart) {
  const Library library(session_.scratch() / "My Videos");
  auto corvanto = start();

  // A first run with no folders: the empty state offers to add one.
  Image image = waitForScreen([&](const Image& shot) { return addFolderButton(shot).has_value(); });
  screen("empty");
  const auto button = addFolderButton(image);
  ASSERT_TRUE(button) << "no Add folder button";
  EXPECT_EQ(thumbnails(image), firstCards(0));

  // The folder chooser, driven as a person would: type the path and press Return.
  click(button->first, button->second);
  ASSERT_TRUE(session_.xdotool({"search", "--sync", "--onlyvisible", "--name", "Choose video folders"}, 30s));
  std::this_thread::sleep_for(500ms);
  key("ctrl+l");
  session_.xdotool({"type", "--delay", "20", library.folder().string() + "/"});
  key("Return");

  bool progressSeen = false;
  image = waitForScreen([&](const Image& shot) {
    if (!progressSeen && showsProgressBar(shot)) {
      progressSeen = true;
      fs::copy_file(session_.scratch() / "screen.png", screenshots() / "scanning.png", fs::copy_options::overwrite_existing);
    }
    return thumbnails(shot) == firstCards(12);
  });
  EXPECT_TRUE(progressSeen) << "no progress bar while the folder was read";
  ASSERT_EQ(thumbnails(image), firstCards(12));
  image = waitForScreen([&](const Image& shot) { return !showsProgressBar(shot); });
  session_.xdotool({"mousemove", "0", "0"});
  screen("grid-light");

  // Type-to-search: the two "Gamma Ray" videos; Escape brings everything back.
  session_.xdotool({"type", "--delay", "40", "gamma"});
  image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(2); }, 10s);
  EXPECT_EQ(thumbnails(image), firstCards(2));
  key("Escape");
  image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(12); }, 10s);
  EXPECT_EQ(thumbnails(image), firstCards(12));

  // Click, arrows, Command+A and Escape.
  clickCard(0);
  expectSelected(only({0}));
  key("Right");
  expectSelected(only({1}));
  key("Down");
  expectSelected(only({5}), "selection");
  key("super+a");
  expectSelected(firstCards(12));
  key("Escape");
  expectSelected(firstCards(0));

  // Return and Space open the selected video, and so does a double click.
  clickCard(2);
  expectSelected(only({2}));
  key("Return");
  ASSERT_EQ(waitForLines(launched(), 1).size(), 1u);
  clickCard(3, "1", 2);
  ASSERT_EQ(waitForLines(launched(), 2).size(), 2u);
  clickCard(4);
  expectSelected(only({4}));
  key("space");
  EXPECT_EQ(waitForLines(launched(), 3),
            (std::vector<std::string>{library.path("Clip 003.mp4").string(), library.path("Clip 004.mp4").string(),
                                      library.path("Clip 005.mp4").string()}));

  // The menu (items 30 px apart below the pointer): Show in Files reaches the file manager, and
  // Copy stream link puts a link on the clipboard that the server answers.
  const auto [menuX, menuY] = card(6);
  click(menuX + 60, menuY + 40, "3");
  image = screen("menu");
  // The menu covers the thumbnail's colour bars with its plain background.
  EXPECT_FALSE(isColourful(image.pixel(left_ + menuX + 120, top_ + menuY + 60))) << "no menu";
  click(menuX + 80, menuY + 91);
  const std::string uri = "file://" + library.folder().string() + "/Clip%20007.mp4";
  EXPECT_EQ(waitForLines(shown(), 1), std::vector<std::string>{"ShowItems " + std::regex_replace(uri, std::regex(" "), "%20")});
  click(menuX + 60, menuY + 40, "3");
  click(menuX + 80, menuY + 121);
  std::smatch link;
  std::string copied;
  EXPECT_TRUE(eventually([&] {
    copied = session_.run({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, 5s).out;
    return std::regex_match(copied, link, std::regex("http://[0-9.]+:(\\d+)(/video/\\d+\\.mp4)"));
  })) << copied;
  if (!link.empty()) {
    const auto streamed = session_.run({"/usr/bin/curl", "-s", "-r", "0-99", "-o", "/dev/null", "-w", "%{http_code}",
                                        "http://127.0.0.1:" + link[1].str() + link[2].str()});
    EXPECT_EQ(streamed.out, "206");
  }

  // Delete hides the first video: the grid moves up by one; the file stays.
  clickCard(0);
  expectSelected(only({0}));
  key("BackSpace");
  EXPECT_TRUE(eventually([&] { return storedSettings()["hidden"] == json::array({library.path("Clip 001.mp4").string()}); }));
  clickCard(0);
  expectSelected(only({0}));
  key("Return");
  EXPECT_EQ(waitForLines(launched(), 4).back(), library.path("Clip 002.mp4").string()) << readFile(launched());
  EXPECT_TRUE(fs::exists(library.path("Clip 001.mp4")));

  // The settings panel: the hidden video comes back, a new rescan interval is kept, and start
  // at login writes the desktop's autostart entry.
  click(kSettingsButtonX, kHeaderButtonY);
  session_.xdotool({"mousemove", "0", "0"});
  image = waitForScreen([&](const Image& shot) { return shot.pixel(left_ + 1000, top_ + 150) != shot.pixel(left_ + 400, top_ + 20); }, 20s);
  screen("settings");
  EXPECT_NE(image.pixel(left_ + 1000, top_ + 150), image.pixel(left_ + 400, top_ + 20)) << "no settings panel";
  click(kShowAgainX, kShowAgainY);
  EXPECT_TRUE(eventually([&] { return storedSettings()["hidden"] == json::array(); }));
  click(kRescanX, kRescanY, "1", 3);
  session_.xdotool({"type", "45"});
  key("Return");
  EXPECT_TRUE(eventually([&] { return storedSettings()["rescanSeconds"] == 45; }));
  const fs::path autostart = fs::path(environment_.at("XDG_CONFIG_HOME")) / "autostart/com.kesti.corvanto.desktop";
  click(kLoginSwitchX, kLoginSwitchY);
  EXPECT_TRUE(eventually([&] { return fs::exists(autostart); }));
  // At the panel's end, the address as a QR code that a phone's camera reads.
  click(1000, 400, "5", 20);
  session_.xdotool({"mousemove", "0", "0"});
  const std::string qrScreen = (screenshots() / "settings-qr.png").string();
  std::string scanned;
  EXPECT_TRUE(eventually([&] {
    session_.screenshot(qrScreen);
    scanned = session_.run({"/usr/bin/zbarimg", "--raw", "-q", qrScreen}, 10s).out;
    return std::regex_match(scanned, std::regex("http://[0-9.]+:\\d+/\n"));
  })) << scanned;
  key("Escape");
  click(kSortBySizeX, kSortY);
  EXPECT_TRUE(eventually([&] { return storedSettings()["sort"] == "size"; }));
  // By size: "Gamma Ray 2", then the equal clips by title.
  clickCard(1);
  expectSelected(only({1}));
  key("Return");
  EXPECT_EQ(waitForLines(launched(), 5).back(), library.path("Clip 001.mp4").string()) << "still hidden";
  // The header's address opens the web page in the browser, at the address the code gives.
  click(kAddressLinkX, kAddressLinkY);
  EXPECT_EQ(waitForLines(launched(), 6).back() + "\n", scanned);
  stop(std::move(corvanto));

  // A second start shows the library from the cached probes, in the order chosen, with no
  // probing; this time the desktop prefers dark.
  corvanto = start({{"GTK_THEME", "Adwaita:dark"}});
  bool probing = false;
  image = waitForScreen([&](const Image& shot) {
    probing = probing || showsProgressBar(shot);
    return thumbnails(shot) == firstCards(12);
  });
  EXPECT_EQ(thumbnails(image), firstCards(12));
  EXPECT_FALSE(probing);
  image = screen("grid-dark");
  EXPECT_LT(Image::brightness(image.pixel(left_ + 400, top_ + 20)), 80) << "not dark";
  key("Right");
  expectSelected(only({0}));
  key("Return");
  EXPECT_EQ(waitForLines(launched(), 7).back(), library.path("Gamma Ray 2.mp4").string()) << "not sorted by size";
  EXPECT_TRUE(fs::exists(autostart));

  // Hiding every video is asked first; then the window says so, and its button brings them all
  // back.
  key("super+a");
  key("BackSpace");
  session_.xdotool({"mousemove", "0", "0"});
  const auto hideAll = toastButton(waitForScreen([&](const Image& shot) { return toastButton(shot).has_value(); }, 20s));
  screen("hide-all-asked");
  ASSERT_TRUE(hideAll) << "not asked";
  EXPECT_TRUE(storedSettings()["hidden"].empty());
  click(hideAll->first, hideAll->second);
  EXPECT_TRUE(eventually([&] { return storedSettings()["hidden"].size() == 160; }));
  session_.xdotool({"mousemove", "0", "0"});
  std::optional<std::pair<int, int>> showAll;
  image = waitForScreen([&](const Image& shot) {
    showAll = accentPatch(shot, {20, 100, 780, 700}, 101, 2);
    return showAll.has_value();
  });
  screen("all-hidden");
  ASSERT_TRUE(showAll) << "no Show all again button";
  click(showAll->first, showAll->second);
  EXPECT_TRUE(eventually([&] { return storedSettings()["hidden"] == json::array(); }));
  image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(12); });
  EXPECT_EQ(thumbnails(image), firstCards(12));

  // The close button asks first, once: quitting ends the app.
  const auto keep = closeAndWaitForQuestion();
  ASSERT_TRUE(keep) << "no question";
  click(keep->first + 90, keep->second);
  EXPECT_EQ(corvanto->wait(30s).status, 0) << corvanto->err();
  EXPECT_EQ(storedSettings()["keepServing"], false) << storedSettings().dump();
}

// Shift and Ctrl with a click make the selection as on the desktop; hiding it can be undone;
// Home and End reach the ends; a search typed on the grid keeps its first letter, whatever it is.
TEST_F(LibraryUi, SelectingHidingAndTypingAsOnTheDesktop) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  ASSERT_TRUE(makeClip(folder / "Lo.mp4"));
  // In the grid's order: Lo, Öl, One, Two.
  for (const char* name : {"Öl.mp4", "One.mp4", "Two.mp4"}) fs::copy_file(folder / "Lo.mp4", folder / name);
  auto corvanto = start({}, {folder.string()});
  ASSERT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(4); })), firstCards(4));

  clickCard(0);
  const auto clickWith = [&](const std::string& modifier, int index) {
    session_.xdotool({"keydown", modifier});
    clickCard(index);
    session_.xdotool({"keyup", modifier});
  };
  clickWith("shift", 2);
  expectSelected(only({0, 1, 2}));
  clickWith("ctrl", 1);
  expectSelected(only({0, 2}));

  key("BackSpace");
  const json hidden = json::array({(folder / "Lo.mp4").string(), (folder / "One.mp4").string()});
  EXPECT_TRUE(eventually([&] { return storedSettings()["hidden"] == hidden; })) << storedSettings().dump();
  session_.xdotool({"mousemove", "0", "0"});
  Image image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(2) && toastButton(shot); }, 20s);
  screen("hidden-undo");
  const auto undo = toastButton(image);
  ASSERT_TRUE(undo) << "no Undo";
  click(undo->first, undo->second);
  EXPECT_TRUE(eventually([&] { return storedSettings()["hidden"] == json::array(); })) << storedSettings().dump();
  EXPECT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(4); })), firstCards(4));

  clickCard(1);
  key("End");
  expectSelected(only({3}));
  key("shift+Home");
  expectSelected(firstCards(4));
  key("Home");
  expectSelected(only({0}));

  // Were "ö" lost, "l" would find Lo too.
  session_.xdotool({"type", "--delay", "80", "öl"});
  EXPECT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(1); }, 10s)), firstCards(1));
  EXPECT_EQ(searchText(), "öl");
  // The search field's clear button, at its right end.
  click(kSearchClearX, kHeaderButtonY);
  EXPECT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(4); }, 10s)), firstCards(4));

  // A letter composed from a dead key, as an input method composes text, arrives whole; then
  // Backspace edits the search instead of hiding the selection.
  clickCard(1);
  session_.xdotool({"key", "--delay", "80", "dead_diaeresis", "o", "l", "k"});
  std::string typed;
  EXPECT_TRUE(eventually([&] { return (typed = searchText()) == "ölk"; })) << typed;
  key("BackSpace");
  EXPECT_TRUE(eventually([&] { return (typed = searchText()) == "öl"; })) << typed;
  EXPECT_EQ(storedSettings()["hidden"], json::array());
  stop(std::move(corvanto));
}

// Tab goes through the window's controls with a ring around the one it is on, Return presses
// it, and a Shift held for Shift+Tab is let go as well, whichever control has the focus then.
TEST_F(LibraryUi, TabGoesThroughTheControlsAndReturnPressesThem) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  ASSERT_TRUE(makeClip(folder / "One.mp4"));
  fs::copy_file(folder / "One.mp4", folder / "Two.mp4");
  auto corvanto = start({}, {folder.string()});
  ASSERT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(2); })), firstCards(2));
  clickCard(0);
  expectSelected(only({0}));
  session_.xdotool({"mousemove", "0", "0"});

  // Back from the library: the last control, the close button, with its ring.
  const auto ringAround = [&](const Image& shot, int x) {
    return shot.countOf(isAccent, {left_ + x - 24, top_ + kHeaderButtonY - 24, left_ + x + 24, top_ + kHeaderButtonY + 24}) >= 40;
  };
  key("shift+Tab");
  Image image = waitForScreen([&](const Image& shot) { return ringAround(shot, kCloseButtonX); }, 20s);
  screen("tab-close");
  EXPECT_TRUE(ringAround(image, kCloseButtonX));
  EXPECT_FALSE(ringAround(image, kSettingsButtonX));
  key("Right");
  expectSelected(only({1}));

  key("shift+Tab");
  key("shift+Tab");
  image = waitForScreen([&](const Image& shot) { return ringAround(shot, kSettingsButtonX); }, 20s);
  EXPECT_TRUE(ringAround(image, kSettingsButtonX));
  key("Return");
  const auto panelOpen = [&](const Image& shot) { return shot.pixel(left_ + 1000, top_ + 150) != shot.pixel(left_ + 400, top_ + 20); };
  EXPECT_TRUE(panelOpen(waitForScreen(panelOpen, 20s))) << (screen("tab-return"), "see tab-return.png");
  stop(std::move(corvanto));
}

// Starting Corvanto again shows the window of the one running, which keeps its data folder.
TEST_F(LibraryUi, ASecondStartShowsTheRunningWindow) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  auto corvanto = start({}, {folder.string()});
  const auto shown = [&] { return showsWindow(*corvanto); };
  ASSERT_TRUE(session_.xdotool({"windowminimize", "--sync", window_}));
  ASSERT_FALSE(shown());

  const auto second = runProcess({CORVANTO_EXECUTABLE, "--", "--no-announce", "--no-upnp", folder.string()}, environment_, 30s);
  EXPECT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(eventually(shown)) << "the running window stays minimised";
  EXPECT_TRUE(eventually([&] { return session_.xdotool({"getactivewindow"}) == window_; })) << "the focus stays elsewhere";
  stop(std::move(corvanto));
}

// A start at login serves with no window; closing the window asks once whether to keep serving
// and, kept, the window goes while the videos stay served, whichever way it is closed; starting
// Corvanto again brings the window back, and Ctrl+Q quits.
TEST_F(LibraryUi, TheWindowComesAndGoesWhileServingGoesOn) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  ASSERT_TRUE(makeClip(folder / "One.mp4"));
  const std::vector<std::string> arguments = {"--", "--no-announce", "--no-upnp", folder.string()};
  std::vector<std::string> argv = {CORVANTO_EXECUTABLE, "--background"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto corvanto = std::make_unique<Subprocess>(argv, environment_);
  ASSERT_TRUE(corvanto->waitForOutput("Serving in the background", 60s)) << corvanto->out() << corvanto->err();
  // No window tells the port: the system does.
  std::string list;
  ASSERT_TRUE(eventually([&] {
    const std::string listening = session_.run({"/usr/bin/ss", "-ltnpH"}, 5s).out;
    const auto owner = listening.find("pid=" + std::to_string(corvanto->pid()) + ",");
    if (owner == std::string::npos) return false;
    // State, receive and send queues, then the local address, whose port ends it.
    std::istringstream line(listening.substr(listening.rfind('\n', owner) + 1));
    std::string state, received, sent, local;
    line >> state >> received >> sent >> local;
    list = "http://127.0.0.1:" + local.substr(local.rfind(':') + 1) + "/list";
    return true;
  }, 60s)) << "not listening";
  const auto serving = [&] { return statusOf(list) == "200"; };
  const auto shown = [&] { return showsWindow(*corvanto); };
  const auto startAgain = [&] {
    std::vector<std::string> again = {CORVANTO_EXECUTABLE};
    again.insert(again.end(), arguments.begin(), arguments.end());
    const auto second = runProcess(again, environment_, 30s);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(eventually(shown)) << "the window is not shown again";
  };
  EXPECT_TRUE(serving());
  EXPECT_FALSE(shown());

  startAgain();
  ASSERT_TRUE(findWindow(*corvanto));
  ASSERT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(1); })), firstCards(1));

  const auto keep = closeAndWaitForQuestion("keep-serving-asked");
  ASSERT_TRUE(keep) << "no question";
  EXPECT_TRUE(shown());
  click(keep->first, keep->second);
  EXPECT_TRUE(eventually([&] { return !shown(); })) << "the window stays";
  EXPECT_EQ(storedSettings()["keepServing"], true) << storedSettings().dump();
  EXPECT_TRUE(serving());

  // The window manager's close does the same, without asking again.
  startAgain();
  ASSERT_TRUE(session_.requestClose(window_));
  EXPECT_TRUE(eventually([&] { return !shown(); })) << "the window stays";
  EXPECT_TRUE(serving());

  startAgain();
  screen("shown-again");
  EXPECT_TRUE(eventually([&] { return session_.xdotool({"getactivewindow"}) == window_; })) << "the focus stays elsewhere";
  key("ctrl+q");
  EXPECT_EQ(corvanto->wait(30s).status, 0) << corvanto->err();

  // With no session bus a second start could not show a hidden window: the background start
  // shows it, and the close, kept serving, puts it on the taskbar.
  auto alone = environment_;
  alone["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent";
  alone["XDG_RUNTIME_DIR"] = (session_.scratch() / "runtime-alone").string();
  fs::create_directories(alone["XDG_RUNTIME_DIR"]);
  fs::permissions(alone["XDG_RUNTIME_DIR"], fs::perms::owner_all);
  corvanto = std::make_unique<Subprocess>(argv, alone);
  EXPECT_TRUE(corvanto->waitUntil([](const std::string&, const std::string& err) { return err.find("no session bus") != std::string::npos; }, 60s));
  ASSERT_TRUE(eventually(shown, 60s)) << corvanto->err();
  ASSERT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(1); })), firstCards(1));
  click(kCloseButtonX, kHeaderButtonY);
  EXPECT_TRUE(eventually([&] { return !shown(); })) << "the window stays";
  EXPECT_TRUE(serving());
  stop(std::move(corvanto));
}

// A video copied into a library folder while the window is open joins the grid once, when whole.
TEST_F(LibraryUi, AVideoCopiedInJoinsTheGrid) {
  const fs::path folder = session_.scratch() / "Watched";
  fs::create_directories(folder);
  ASSERT_TRUE(makeClip(session_.scratch() / "clip.mp4"));
  fs::copy_file(session_.scratch() / "clip.mp4", folder / "One.mp4");
  auto corvanto = start({}, {folder.string()});
  Image image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(1); });
  ASSERT_EQ(thumbnails(image), firstCards(1));

  // Well before the first rescan, were the folder not watched.
  fs::copy_file(session_.scratch() / "clip.mp4", folder / "Two.mp4");
  image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(2); }, 30s);
  screen("copied-in");
  EXPECT_EQ(thumbnails(image), firstCards(2));
  stop(std::move(corvanto));
}

// A title in another script takes the line a Latin title takes, whether or not a font has its
// glyphs: the thumbnails and the details under them stay in line along the row.
TEST_F(LibraryUi, CardsStayInLineWhateverTheScriptOfTheirTitles) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  ASSERT_TRUE(makeClip(folder / "Latin Title.mp4"));
  for (const char* name : {"Русский заголовок.mp4", "日本語のタイトル.mp4"}) fs::copy_file(folder / "Latin Title.mp4", folder / name);
  auto corvanto = start({}, {folder.string()});
  session_.xdotool({"mousemove", "0", "0"});
  const Image image = waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(3); });
  screen("titles-in-three-scripts");

  // Per card: the first row under the thumbnail that is all background, and the first row of
  // its size at the right end of the details, which no title here reaches.
  const Image::Rgb background = image.pixel(left_ + kThumbnailLeft - 20, top_ + kThumbnailTop + 60);
  const auto differs = [&](int x, int y) { return !Image::near(image.pixel(left_ + x, top_ + y), background, 24); };
  const auto rows = [&](int index) {
    const auto [x, y] = card(index);
    int thumbnailEnd = y;
    while (thumbnailEnd < y + kCardPitchY && differs(x + kThumbnailWidth / 2, thumbnailEnd)) ++thumbnailEnd;
    int sizeTop = thumbnailEnd;
    const auto rowHasInk = [&](int row) {
      for (int px = x + kThumbnailWidth - 60; px < x + kThumbnailWidth; ++px) {
        if (differs(px, row)) return true;
      }
      return false;
    };
    while (sizeTop < y + kCardPitchY && !rowHasInk(sizeTop)) ++sizeTop;
    return std::make_pair(thumbnailEnd, sizeTop);
  };
  const auto latin = rows(0);
  EXPECT_LT(latin.second, card(0).second + kCardPitchY) << "no size under the first card";
  EXPECT_EQ(rows(1), latin) << "Cyrillic";
  EXPECT_EQ(rows(2), latin) << "Japanese";
  stop(std::move(corvanto));
}

// The port and interval fields take effect when left, not only on Return; a refused value gives
// way to the one in force.
TEST_F(LibraryUi, SettingsFieldsApplyWhenLeft) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  ASSERT_TRUE(makeClip(folder / "One.mp4"));
  auto corvanto = start({}, {folder.string()});
  ASSERT_EQ(thumbnails(waitForScreen([&](const Image& shot) { return thumbnails(shot) == firstCards(1); })), firstCards(1));
  click(kSettingsButtonX, kHeaderButtonY);
  session_.xdotool({"mousemove", "0", "0"});
  const auto panelOpen = [&](const Image& shot) { return shot.pixel(left_ + 1000, top_ + 150) != shot.pixel(left_ + 400, top_ + 20); };
  ASSERT_TRUE(panelOpen(waitForScreen(panelOpen, 20s))) << "no settings panel: " << (screen("settings-fields"), "see settings-fields.png");

  // Typed, then another field clicked: applied.
  click(kRescanX, kRescanY, "1", 3);
  session_.xdotool({"type", "50"});
  click(kPortX, kPortY);
  EXPECT_TRUE(eventually([&] { return storedSettings()["rescanSeconds"] == 50; })) << storedSettings().dump();

  // Typed, then the other field clicked: the server moves to the port.
  const int port = freeLoopbackPort();
  session_.xdotool({"type", std::to_string(port)});
  click(kRescanX, kRescanY);
  EXPECT_TRUE(eventually([&] { return storedSettings()["port"] == port; })) << storedSettings().dump();
  const std::string list = "http://127.0.0.1:" + std::to_string(port) + "/list";
  std::string answered;
  EXPECT_TRUE(eventually([&] {
    answered = statusOf(list);
    return answered == "200";
  })) << "last answer: " << answered;

  // A port refused: the field shows the one in force again.
  click(kPortX, kPortY, "1", 3);
  session_.xdotool({"type", "80"});
  click(kRescanX, kRescanY);
  click(kPortX, kPortY, "1", 3);
  key("ctrl+c");
  std::string copied;
  EXPECT_TRUE(eventually([&] {
    copied = session_.run({"/usr/bin/xclip", "-o", "-selection", "clipboard"}, 5s).out;
    return copied == std::to_string(port);
  })) << copied;
  EXPECT_EQ(storedSettings()["port"], port);
  stop(std::move(corvanto));
}

// A window without a frame still resizes from its edges, and a double click where it is dragged
// from (the header) maximises it and gives it back its size.
TEST_F(LibraryUi, TheWindowResizesFromItsCornerAndAHeaderDoubleClickMaximises) {
  const fs::path folder = session_.scratch() / "Videos";
  fs::create_directories(folder);
  auto corvanto = start({}, {folder.string()});
  ASSERT_TRUE(addFolderButton(waitForScreen([&](const Image& shot) { return addFolderButton(shot).has_value(); })));
  const auto opened = session_.windowGeometry(window_);
  ASSERT_TRUE(opened);
  const auto sizeIs = [&](int width, int height) {
    const auto now = session_.windowGeometry(window_);
    return now && std::abs(now->width - width) <= 2 && std::abs(now->height - height) <= 2;
  };

  // The bottom right corner, pulled 120 px in and 80 px up. The button stays down until the
  // window manager has followed: a slow build may take the press late. The pointer moves by a
  // pixel meanwhile, as a hand does, for the window manager to follow it.
  const int cornerX = opened->x + opened->width - 2, cornerY = opened->y + opened->height - 2;
  session_.xdotool({"mousemove", std::to_string(cornerX), std::to_string(cornerY)});
  session_.xdotool({"mousedown", "1"});
  int moves = 0;
  EXPECT_TRUE(eventually([&] {
    session_.xdotool({"mousemove", std::to_string(cornerX - 120 + moves++ % 2), std::to_string(cornerY - 80)});
    return sizeIs(opened->width - 120, opened->height - 80);
  })) << session_.windowGeometry(window_).value_or(GuiSession::Geometry{}).width;
  session_.xdotool({"mouseup", "1"});

  const auto resized = session_.windowGeometry(window_);
  ASSERT_TRUE(resized);
  // An empty stretch of the header, above the status line, wherever the window is now.
  const auto doubleClickHeader = [&] {
    const auto now = session_.windowGeometry(window_).value_or(GuiSession::Geometry{});
    session_.xdotool({"mousemove", std::to_string(now.x + 300), std::to_string(now.y + 20)});
    session_.xdotool({"click", "--repeat", "2", "--delay", "80", "1"});
  };
  doubleClickHeader();
  EXPECT_TRUE(eventually([&] { return sizeIs(1280, 800); })) << "maximised on the 1280x800 screen";
  doubleClickHeader();
  EXPECT_TRUE(eventually([&] { return sizeIs(resized->width, resized->height); })) << "given back its size";

  // At its narrowest the header keeps its buttons, and the settings take the whole width
  // rather than a place beside the library that would push them out of the window.
  session_.xdotool({"windowsize", "--sync", window_, "640", "480"});
  ASSERT_TRUE(eventually([&] { return sizeIs(640, 480); }));
  const auto narrow = session_.windowGeometry(window_).value_or(GuiSession::Geometry{});
  left_ = narrow.x;
  top_ = narrow.y;
  click(640 - (1100 - kSettingsButtonX), kHeaderButtonY);
  session_.xdotool({"mousemove", "0", "0"});
  const auto panelEdges = [&](const Image& shot) {
    // Both margins of the panel in its colour, apart from the header's.
    const Image::Rgb header = shot.pixel(left_ + 300, top_ + 20);
    return shot.pixel(left_ + 8, top_ + 300) != header && shot.pixel(left_ + 8, top_ + 300) == shot.pixel(left_ + 632, top_ + 300);
  };
  EXPECT_TRUE(panelEdges(waitForScreen(panelEdges, 20s)));
  screen("settings-narrow");
  stop(std::move(corvanto));

  // The next start opens the window where it was left, at the size it was given.
  corvanto = start({}, {folder.string()});
  EXPECT_TRUE(eventually([&] {
    const auto now = session_.windowGeometry(window_);
    return now && now->x == narrow.x && now->y == narrow.y && now->width == 640 && now->height == 480;
  })) << session_.windowGeometry(window_).value_or(GuiSession::Geometry{}).x;
  stop(std::move(corvanto));
}

}  // namespace
}  // namespace corvanto::testing
