/*
 * Checks on real GTK draws that the root view rounds its frontmost-listed subview at draw time,
 * not when subviews are added or moved. The suite shares one private X session, opened before the
 * first test and closed after the last. Views that count their draws let the test run the main
 * loop until a draw has really happened, and then look at the layers.
 */
#include "app/CorvantoRootView.h"
#include "platform/appkit/Application.h"
#include "platform/appkit/Window.h"
#include "platform/dispatch/MainQueue.h"
#include "tests/support/GuiSession.h"

#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace corvanto::app {
namespace {

using namespace std::chrono_literals;
using appkit::makeRect;

// Adds a draw counter to a view class while keeping its constructors and its own drawing.
template <class Base>
class Counting : public Base {
 public:
  using Base::Base;
  int draws = 0;
  void drawRect(const appkit::Rect& dirtyRect) override {
    ++draws;
    Base::drawRect(dirtyRect);
  }
};
using CountingView = Counting<appkit::View>;
using CountingContainer = Counting<CorvantoRootView>;

// Real draws: GTK draws the window in a private X session.
class CorvantoRootViewDrawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    session_ = new testing::GuiSession({.windowManager = false});
    // The environment must be in place before the display is opened, since GTK reads from it which
    // X server to use.
    for (const auto& [name, value] : session_->environment()) ::setenv(name.c_str(), value.c_str(), 1);
    ASSERT_TRUE(appkit::Application::openDisplay());
  }
  static void TearDownTestSuite() {
    // GTK lets go of the X server before it goes away.
    gdk_display_close(gdk_display_get_default());
    delete session_;
  }

  // Takes the counter by reference, because it has to change while the main loop runs. False means
  // no new draw came within ten seconds.
  static bool drawnAgain(const int& draws) {
    const int before = draws;
    return dispatch::runMainLoopUntil([&] { return draws > before; }, 10s);
  }

  static testing::GuiSession* session_;
};
testing::GuiSession* CorvantoRootViewDrawing::session_ = nullptr;

TEST_F(CorvantoRootViewDrawing, RoundsWhicheverSubviewIsFirstAtTheNextDraw) {
  appkit::Window window;
  window.initWithContentRect(makeRect(0, 0, 300, 200), appkit::StyleMask::Titled, appkit::BackingStoreType::Buffered,
                             false);
  auto owned = std::make_unique<CountingContainer>(makeRect(0, 0, 300, 200));
  CountingContainer* container = owned.get();
  window.setContentView(std::move(owned));
  EXPECT_TRUE(container->layer()->masksToBounds());
  EXPECT_EQ(container->layer()->cornerRadius(), 28.0);

  // Returns a plain pointer for later checks; the container owns the view.
  auto layered = [&] {
    auto view = std::make_unique<CountingView>(container->bounds());
    view->setWantsLayer(true);
    return static_cast<CountingView*>(container->addSubview(std::move(view)));
  };
  CountingView* first = layered();
  CountingView* second = layered();
  // This view does not ask for a layer, which the last part of the test relies on.
  auto* plain = static_cast<CountingView*>(container->addSubview(std::make_unique<CountingView>(container->bounds())));
  EXPECT_EQ(first->layer()->cornerRadius(), 0.0) << "rounded before any draw";

  window.makeKeyAndOrderFront(nullptr);
  ASSERT_TRUE(drawnAgain(container->draws));
  // The container's draw is counted before its subviews are known to have drawn, so both are
  // awaited separately.
  ASSERT_TRUE(dispatch::runMainLoopUntil([&] { return first->draws > 0 && second->draws > 0; }, 10s));
  EXPECT_TRUE(first->layer()->masksToBounds());
  // The subview's radius is 30, while the container's own layer has 28 from the start.
  EXPECT_EQ(first->layer()->cornerRadius(), 30.0);
  // The second subview has been drawn as well, so its square corners show that only the first was
  // chosen.
  EXPECT_FALSE(second->layer()->masksToBounds());
  EXPECT_EQ(second->layer()->cornerRadius(), 0.0);

  // The new first subview is rounded at the next draw; the old one keeps its rounding.
  container->moveSubview(second, appkit::WindowOrdering::Below, nullptr);
  ASSERT_TRUE(drawnAgain(second->draws));
  EXPECT_EQ(container->subviews().front(), second);
  EXPECT_EQ(second->layer()->cornerRadius(), 30.0);
  EXPECT_TRUE(second->layer()->masksToBounds());
  EXPECT_EQ(first->layer()->cornerRadius(), 30.0);

  // A first subview with no layer is left as it is.
  container->moveSubview(plain, appkit::WindowOrdering::Below, nullptr);
  ASSERT_TRUE(drawnAgain(container->draws));
  EXPECT_EQ(plain->layer(), nullptr);

  // With no subview at all there is nothing to round, and drawing goes on.
  while (!container->subviews().empty()) container->subviews().front()->removeFromSuperview();
  container->setNeedsDisplay();
  ASSERT_TRUE(drawnAgain(container->draws));
  // A second request shows that drawing the empty container did not stop later draws.
  container->setNeedsDisplay();
  EXPECT_TRUE(drawnAgain(container->draws));
}

}  // namespace
}  // namespace corvanto::app
