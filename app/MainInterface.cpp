#include "MainInterface.h"

#include "CorvantoRootView.h"
#include "ViewController.h"

#include "modules/host/RootView.h"

namespace corvanto::app {

// Wide enough for four columns of posters beside the folder list; the minimum keeps two.
constexpr appkit::Rect kContentRect{{0, 0}, {1100, 720}};
constexpr appkit::Size kMinimumContentSize{640, 420};

MainInterface::MainInterface()
    : application_(std::make_unique<CorvantoApplication>()), delegate_(std::make_unique<AppDelegate>()) {
  application_->setDelegate(delegate_.get());
  delegate_->awakeFromNib();

  window_ = std::make_unique<CorvantoWindow>();
  window_->initWithContentRect(kContentRect,
                               appkit::StyleMask::Titled | appkit::StyleMask::Closable |
                                   appkit::StyleMask::Miniaturizable | appkit::StyleMask::Resizable,
                               appkit::BackingStoreType::Buffered, false);
  window_->setContentViewController(std::make_unique<ViewController>(kContentRect));
  window_->setContentMinSize(kMinimumContentSize);

  // With no compositor, X shows black wherever a window is transparent: there the window is
  // opaque, in the root view's colour, with square corners.
  if (!appkit::Application::isDisplayComposited()) {
    window_->setOpaque(true);
    window_->setBackgroundColor(appkit::Color::windowBackground());
    if (auto* container = dynamic_cast<CorvantoRootView*>(window_->contentView())) container->setRoundsCorners(false);
  }
}

MainInterface::~MainInterface() {
  window_.reset();
  delegate_.reset();
  application_->setDelegate(nullptr);
  application_.reset();
}

host::RootView* MainInterface::scriptRootView() const { return host::RootView::forAppKey("corvanto"); }

}  // namespace corvanto::app
