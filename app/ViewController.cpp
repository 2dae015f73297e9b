/*
 * Fills the main window with a container and the script's root view inside it. The root view needs
 * the bridge, found through the shared application's delegate, so MainInterface sets the delegate
 * and wakes it before installing this controller.
 */
#include "ViewController.h"

#include "AppDelegate.h"
#include "CorvantoRootView.h"

#include "modules/host/RootView.h"
#include "platform/appkit/Application.h"

namespace corvanto::app {

constexpr const char* kScriptApplicationKey = "corvanto";
namespace Mask = appkit::AutoresizingMask;
// Grows and shrinks with the controller's view; the right margin alone stays fixed.
constexpr std::uint32_t kRootViewAutoresizingMask =
    Mask::MinXMargin | Mask::WidthSizable | Mask::MinYMargin | Mask::HeightSizable | Mask::MaxYMargin;
// 59 is 1 + 2 + 8 + 16 + 32: five flags set, and the bit worth 4 left clear.
static_assert(kRootViewAutoresizingMask == 59);

void ViewController::loadView() { setView(std::make_unique<CorvantoRootView>(frame_)); }

void ViewController::viewDidLoad() {
  appkit::ViewController::viewDidLoad();
  auto* application = appkit::Application::shared();
  auto* delegate = application ? dynamic_cast<AppDelegate*>(application->delegate()) : nullptr;
  if (!delegate || !delegate->bridge()) return;
  auto rootView = std::make_unique<host::RootView>(*delegate->bridge(), kScriptApplicationKey, foundation::Value());
  // Ownership moves to the container here, so the setup continues through the returned pointer.
  appkit::View* added = view()->addSubview(std::move(rootView));
  added->setBackgroundColor(appkit::Color::windowBackground());
  added->setFrame(view() ? view()->bounds() : appkit::Rect{});
  added->setAutoresizingMask(kRootViewAutoresizingMask);
}

}  // namespace corvanto::app
