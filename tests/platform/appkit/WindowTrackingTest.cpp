#include "platform/appkit/Application.h"
#include "platform/appkit/View.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/GuiSession.h"

#include <gtk/gtk.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <sstream>

namespace corvanto::appkit {
namespace {

using namespace std::chrono_literals;

// A real window in a private X session with no window manager: GTK moves the window itself.
class WindowTracking : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = new testing::GuiSession({.windowManager = false});
    for (const auto& [name, value] : session_->environment()) ::setenv(name.c_str(), value.c_str(), 1);
    ASSERT_TRUE(Application::openDisplay());
  }
  static void TearDownTestSuite() {
    gdk_display_close(gdk_display_get_default());
    delete session_;
  }

  static std::pair<int, int> position(const std::string& window) {
    const auto geometry = session_->windowGeometry(window).value_or(testing::GuiSession::Geometry{});
    return {geometry.x, geometry.y};
  }

  static testing::GuiSession* session_;
};
testing::GuiSession* WindowTracking::session_ = nullptr;

// The window drag as a view does it: a left press starts tracking releases and drags; a drag
// of 5 points hands the window to the system drag, a release before that leaves it in place.
TEST_F(WindowTracking, DragOfFivePointsMovesTheWindowAndAClickDoesNot) {
  Window window;
  window.initWithContentRect(makeRect(0, 0, 300, 200), StyleMask::Borderless, BackingStoreType::Buffered, false);
  window.setContentView(std::make_unique<View>(makeRect(0, 0, 300, 200)));
  std::vector<EventType> tracked;
  Point pressedAt;
  auto press = Gtk::GestureClick::create();
  press->signal_pressed().connect([&](int, double, double) {
    const Event down = window.mouseEvent(gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(press->gobj())));
    pressedAt = down.locationInWindow;
    window.trackEventsMatchingMask(
        eventMaskFromType(EventType::LeftMouseUp) | eventMaskFromType(EventType::LeftMouseDragged), 1e300,
        [&](const Event& event, bool& stop) {
          tracked.push_back(event.type);
          if (event.type == EventType::LeftMouseUp) {
            stop = true;
          } else if (Window::movedFarEnoughToDrag(pressedAt, event.locationInWindow)) {
            stop = true;
            window.performWindowDragWithEvent(event);
          }
        });
    press->reset();
  });
  window.contentView()->widget().add_controller(press);
  window.makeKeyAndOrderFront(nullptr);
  std::optional<std::string> id;
  ASSERT_TRUE(dispatch::runMainLoopUntil(
      [&] {
        id = session_->xdotool({"search", "--onlyvisible", "--pid", std::to_string(::getpid())}, 1s);
        return id && !id->empty();
      },
      10s));
  const std::string xid = id->substr(0, id->find('\n'));
  dispatch::runMainLoopUntil([] { return false; }, 300ms);
  const auto [x0, y0] = position(xid);

  // Where the pointer is, in window coordinates: y from the bottom.
  session_->xdotool({"mousemove", "--window", xid, "40", "50"});
  dispatch::runMainLoopUntil([] { return false; }, 200ms);
  const Point pointer = window.mouseLocationOutsideOfEventStream();
  EXPECT_EQ(pointer, (Point{40, 150}));

  // A click: tracking ends at the release, the window stays.
  session_->xdotool({"click", "1"});
  ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return !tracked.empty(); }, 10s));
  EXPECT_EQ(tracked, std::vector<EventType>{EventType::LeftMouseUp});
  EXPECT_EQ(pressedAt, (Point{40, 150}));
  EXPECT_EQ(position(xid), (std::pair{x0, y0}));

  // Moving 4 points is no drag; 6 points is, and the window follows the pointer from there.
  // The input comes from another thread: tracking holds the main thread in its own loop. GTK
  // merges motions it finds queued together, so they come one at a time.
  tracked.clear();
  std::atomic<bool> typed = false;
  std::thread input([&] {
    for (std::vector<std::string> step : {std::vector<std::string>{"mousedown", "1"},
                                          {"mousemove_relative", "4", "0"},
                                          {"mousemove_relative", "2", "0"},
                                          {"mousemove_relative", "60", "30"},
                                          {"mouseup", "1"}}) {
      session_->xdotool(step);
      std::this_thread::sleep_for(300ms);
    }
    typed = true;
  });
  dispatch::runMainLoopUntil([&] { return typed.load(); }, 30s);
  input.join();
  EXPECT_TRUE(dispatch::runMainLoopUntil([&] { return position(xid).first > x0 + 30; }, 5s));
  EXPECT_EQ(tracked, (std::vector<EventType>{EventType::LeftMouseDragged, EventType::LeftMouseDragged}));
  const auto [x1, y1] = position(xid);
  EXPECT_NEAR(x1 - x0, 60, 8);
  EXPECT_NEAR(y1 - y0, 30, 8);
}

}  // namespace
}  // namespace corvanto::appkit
