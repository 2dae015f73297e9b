#include "platform/appkit/View.h"

#include <gtest/gtest.h>

namespace corvanto::appkit {
namespace {

class FlippedView : public View {
 public:
  using View::View;
  bool isFlipped() const override { return true; }
};

// content (unflipped, 400x300) > panel (flipped, at 50,40 size 200x100) > cell (unflipped,
// at 10,20 size 30x30 in the panel's top-down coordinates).
struct Tree {
  View content{makeRect(0, 0, 400, 300)};
  View* panel = content.addSubview(std::make_unique<FlippedView>(makeRect(50, 40, 200, 100)));
  View* cell = panel->addSubview(std::make_unique<View>(makeRect(10, 20, 30, 30)));
  View* other = content.addSubview(std::make_unique<FlippedView>(makeRect(300, 200, 50, 50)));
};

TEST(PointConversion, BetweenViewsAndTheWindow) {
  Tree tree;
  struct Case {
    const char* name;
    View* from;
    Point point;
    View* to;  // null: the window
    Point expected;
  };
  const Case cases[] = {
      {"content is the window", &tree.content, {12, 34}, nullptr, {12, 34}},
      // The panel's top edge is at y = 140 in the window; flipped y grows downwards.
      {"flipped panel origin", tree.panel, {0, 0}, nullptr, {50, 140}},
      {"flipped panel point", tree.panel, {20, 30}, nullptr, {70, 110}},
      // The cell's bottom lies 50 below the panel's top: window y 90.
      {"unflipped cell origin", tree.cell, {0, 0}, nullptr, {60, 90}},
      {"cell top right", tree.cell, {30, 30}, nullptr, {90, 120}},
      {"cell to panel", tree.cell, {5, 5}, tree.panel, {15, 45}},
      {"cell to sibling tree", tree.cell, {0, 0}, tree.other, {-240, 160}},
      {"window to cell", nullptr, {60, 90}, tree.cell, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Point got = c.from ? c.from->convertPointToView(c.point, c.to) : c.to->convertPointFromView(c.point, nullptr);
    EXPECT_DOUBLE_EQ(got.x, c.expected.x);
    EXPECT_DOUBLE_EQ(got.y, c.expected.y);
    // And back again.
    const Point back = c.to ? c.to->convertPointToView(got, c.from) : c.from->convertPointFromView(got, nullptr);
    if (c.from) {
      EXPECT_DOUBLE_EQ(back.x, c.point.x);
      EXPECT_DOUBLE_EQ(back.y, c.point.y);
    }
  }
}

TEST(PointConversion, FollowsAFrameChange) {
  Tree tree;
  tree.panel->setFrameOrigin({0, 0});
  const Point got = tree.panel->convertPointToView({0, 0}, nullptr);
  EXPECT_EQ(got, (Point{0, 100}));
}

}  // namespace
}  // namespace corvanto::appkit
