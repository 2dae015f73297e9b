/*
 * Resizes a superview and compares the frames its subviews end up with against values worked out
 * by hand. On each axis the change in size is shared among the parts the mask makes flexible (near
 * margin, size, far margin), in proportion to their old sizes. A view's mask has to be set before
 * the superview is resized, because the resize is what applies it.
 */
#include "platform/appkit/View.h"

#include <gtest/gtest.h>

namespace corvanto::appkit {
namespace {

using namespace AutoresizingMask;

struct Case {
  const char* name;
  std::uint32_t mask;
  Rect frame;        // in a 400x300 superview
  Rect afterResize;  // once the superview is 600x200
};

TEST(Autoresizing, AppliesAppKitRulesWhenTheSuperviewResizes) {
  // In "59 inset" the width grows by 200, shared by a left margin of 100 and a width of 200: they
  // gain 200/3 and 400/3. The height shrinks by 100 over parts of 50, 100 and 150, so the bottom
  // margin loses 100/6. A margin may go negative, as 20 - 100 = -80 does.
  const Case cases[] = {
      // The script root view: everything but the right margin is flexible, at the full bounds.
      {"59 at full bounds", 59, makeRect(0, 0, 400, 300), makeRect(0, 0, 600, 200)},
      // Shared in proportion to the flexible parts' sizes.
      {"59 inset", 59, makeRect(100, 50, 200, 100),
       makeRect(100 + 200.0 / 3, 50 - 100.0 / 6, 200 + 400.0 / 3, 100 - 100.0 / 3)},
      {"none keeps the frame", None, makeRect(10, 20, 30, 40), makeRect(10, 20, 30, 40)},
      {"width only", WidthSizable, makeRect(10, 20, 30, 40), makeRect(10, 20, 230, 40)},
      {"right margin keeps left edge", MaxXMargin | MaxYMargin, makeRect(10, 20, 30, 40), makeRect(10, 20, 30, 40)},
      {"left margin pins to the right", MinXMargin | MinYMargin, makeRect(10, 20, 30, 40),
       makeRect(210, -80, 30, 40)},
      {"centred: both margins share", MinXMargin | MaxXMargin, makeRect(100, 0, 200, 300), makeRect(200, 0, 200, 300)},
      {"height sizable shrinks", HeightSizable, makeRect(0, 100, 50, 150), makeRect(0, 100, 50, 50)},
      {"zero parts share equally", MinXMargin | WidthSizable, makeRect(0, 0, 0, 300), makeRect(100, 0, 100, 300)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    View superview(makeRect(0, 0, 400, 300));
    View* view = superview.addSubview(std::make_unique<View>(c.frame));
    view->setAutoresizingMask(c.mask);
    superview.setFrameSize({600, 200});
    const Rect got = view->frame();
    // Shares such as 200/3 have no exact floating-point value, hence the tolerance.
    EXPECT_NEAR(got.origin.x, c.afterResize.origin.x, 1e-9);
    EXPECT_NEAR(got.origin.y, c.afterResize.origin.y, 1e-9);
    EXPECT_NEAR(got.size.width, c.afterResize.size.width, 1e-9);
    EXPECT_NEAR(got.size.height, c.afterResize.size.height, 1e-9);
  }
}

TEST(Autoresizing, RootViewFollowsEveryResizeAndNestedViewsFollowIt) {
  View container(makeRect(0, 0, 1100, 720));
  View* root = container.addSubview(std::make_unique<View>(container.bounds()));
  root->setAutoresizingMask(59);
  View* corner = root->addSubview(std::make_unique<View>(makeRect(1000, 620, 100, 100)));
  corner->setAutoresizingMask(MinXMargin | MinYMargin);
  // Sizes are applied one after another to the same tree, so an error in one step would carry into
  // the next. At 640x480 the corner view must sit at (540, 380), and the last size brings back the
  // starting layout.
  for (Size size : {Size{800, 500}, Size{1920, 1080}, Size{640, 480}, Size{1100, 720}}) {
    container.setFrameSize(size);
    EXPECT_EQ(root->frame(), container.bounds());
    EXPECT_EQ(corner->frame(), makeRect(size.width - 100, size.height - 100, 100, 100));
  }
}

TEST(Autoresizing, ViewThatDoesNotAutoresizeSubviewsLeavesThem) {
  View container(makeRect(0, 0, 100, 100));
  // The superview's switch overrides the child's mask, which would otherwise stretch it to
  // 300x300.
  container.setAutoresizesSubviews(false);
  View* child = container.addSubview(std::make_unique<View>(container.bounds()));
  child->setAutoresizingMask(WidthSizable | HeightSizable);
  container.setFrameSize({300, 300});
  EXPECT_EQ(child->frame(), makeRect(0, 0, 100, 100));
}

}  // namespace
}  // namespace corvanto::appkit
