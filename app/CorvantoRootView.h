#pragma once

#include "platform/appkit/View.h"

namespace corvanto::app {

// The container that gives the transparent window its rounded outline: it rounds its own layer
// by 28 points and, at every draw, its first subview's layer by 30 points, and draws a hairline
// along its edge.
class CorvantoRootView : public appkit::View {
 public:
  explicit CorvantoRootView(appkit::Rect frame);

  // Square corners: where nothing beneath the window can show (an opaque window), the rounding
  // would only cut off content.
  void setRoundsCorners(bool rounds);
  bool roundsCorners() const { return roundsCorners_; }

  // Rounds whichever subview is first now (one with no layer is left as it is); with no
  // subview there is nothing to round.
  void drawRect(const appkit::Rect& dirtyRect) override;

 private:
  bool roundsCorners_ = true;
};

}  // namespace corvanto::app
