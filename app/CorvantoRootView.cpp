/*
 * Clips the container to a rounded, outlined shape: the constructor sets up its own layer, and
 * roundsCorners_, switched by setRoundsCorners, decides whether drawRect rounds the first subview
 * too.
 */
#include "CorvantoRootView.h"

namespace corvanto::app {

constexpr double kOwnCornerRadius = 28.0;
constexpr double kFirstSubviewCornerRadius = 30.0;
// Gives the window its edge over a background of its own colour, as a frame would.
constexpr double kOutlineWidth = 1.0;

CorvantoRootView::CorvantoRootView(appkit::Rect frame) : View(frame) {
  setWantsLayer(true);
  layer()->setMasksToBounds(true);
  layer()->setCornerRadius(kOwnCornerRadius);
  layer()->setBorder(kOutlineWidth, appkit::Color::separator());
}

void CorvantoRootView::setRoundsCorners(bool rounds) {
  roundsCorners_ = rounds;
  // Only the radius changes: the clipping and outline set in the constructor stay, now square.
  layer()->setCornerRadius(rounds ? kOwnCornerRadius : 0);
  setNeedsDisplay();
}

void CorvantoRootView::drawRect(const appkit::Rect& dirtyRect) {
  // Looked up at each draw, since the constructor runs before any subview can be added.
  const auto subviews = this->subviews();
  if (roundsCorners_ && !subviews.empty()) {
    if (appkit::Layer* layer = subviews.front()->layer()) {
      layer->setMasksToBounds(true);
      layer->setCornerRadius(kFirstSubviewCornerRadius);
    }
  }
  View::drawRect(dirtyRect);
}

}  // namespace corvanto::app
