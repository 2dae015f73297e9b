/*
 * Gives a Gtk::Window the behaviour of an AppKit window; initWithContentRect makes the GTK window
 * and connects its events. A key event is first offered to the Application in the capture phase,
 * and what that leaves reaches the first responder in the bubble phase. Event tracking diverts
 * mouse and key events into a nested main loop and replays the keys afterwards. Both paths share
 * keysDown_, which has to be updated before an event is translated. Sizes are kept in the GTK
 * default size and the content view's frame together, and placement waits until the window is
 * mapped.
 */
#include "Window.h"

#include "Application.h"
#include "KeyTranslation.h"
#include "ThemeColor.h"
#include "View.h"
#include "ViewController.h"
#include "WindowEdges.h"
#include "WindowFrameStore.h"
#include "WindowPlacement.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/eventcontrollerkey.h>
#include <gtkmm/eventcontrollerlegacy.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace corvanto::appkit {

// The state of one running trackEventsMatchingMask call. It lives on that call's stack and
// tracking_ points to it meanwhile, so neither it nor the handler may be used after the call
// returns. heldKeys keeps the keys in order of arrival.
struct Window::Tracking {
  EventMask mask;
  const TrackingHandler* handler;
  GMainLoop* loop;
  std::vector<Event> heldKeys;
};

// What exists only together with the GTK window; a null internals_ means that initWithContentRect
// has not run.
struct Window::Internals {
  Glib::RefPtr<Gtk::CssProvider> background = Gtk::CssProvider::create();
  // Hardware keycodes whose release the application claimed: GTK cannot stop a release.
  std::set<unsigned> claimedReleases;
  // Set while there is no mapped window to centre, and cleared by the map handler that carries it
  // out.
  bool centerWhenMapped = false;
  // Where a kept frame puts the window once it is mapped.
  std::optional<std::pair<int, int>> placeWhenMapped;
};

namespace {

// The key signals pass only keyval, keycode and state, while keyEvent also needs the time, layout
// and display. The controller has a current event only while it handles one.
GdkEvent* currentKeyEvent(Gtk::EventControllerKey& controller) {
  return gtk_event_controller_get_current_event(GTK_EVENT_CONTROLLER(controller.gobj()));
}

}  // namespace

Window::Window() {
  if (Application* application = Application::shared()) application->addWindow(this);
}

Window::~Window() {
  endTracking();
  if (Application* application = Application::shared()) application->removeWindow(this);
  if (gtkWindow_) {
    gtkWindow_->unset_child();
    // The GTK window and its controllers go before the views, whose widgets it no longer holds.
    gtkWindow_.reset();
  }
  // The view is destroyed with the members after this body, so its back pointer is cleared while
  // both still exist.
  if (contentView_) contentView_->window_ = nullptr;
}

bool Window::initWithContentRect(Rect contentRect, std::uint64_t styleMask, BackingStoreType backing, bool defer) {
  // A second call keeps the window already made and ignores its arguments.
  if (gtkWindow_) return true;
  styleMask_ = styleMask;
  backing_ = backing;
  deferred_ = defer;
  internals_ = std::make_unique<Internals>();
  gtkWindow_ = std::make_unique<Gtk::Window>();
  Gtk::Window& window = *gtkWindow_;
  window.set_decorated((styleMask & StyleMask::Titled) != 0);
  window.set_deletable((styleMask & StyleMask::Closable) != 0);
  // A window without a title bar can be resized even when the mask lacks the Resizable bit.
  window.set_resizable((styleMask & StyleMask::Resizable) != 0 || (styleMask & StyleMask::Titled) == 0);
  window.set_default_size(int(std::lround(contentRect.size.width)), int(std::lround(contentRect.size.height)));
  if ((styleMask & StyleMask::Titled) == 0) addResizeEdges(window);
  window.get_style_context()->add_provider(internals_->background, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  applyBackground();

  // Added first, so that while tracking it sees every event before the key controllers.
  auto tracker = Gtk::EventControllerLegacy::create();
  tracker->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  tracker->signal_event().connect(
      [this](const Glib::RefPtr<const Gdk::Event>& event) {
        // Returning false outside tracking lets the event go on to the key controllers. The cast
        // is there because GDK's getters take a mutable event.
        return tracking_ != nullptr && handleTrackedEvent(const_cast<GdkEvent*>(event->gobj()));
      },
      false);
  window.add_controller(tracker);

  auto capture = Gtk::EventControllerKey::create();
  capture->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  // The handler holds a plain pointer to its own controller; a RefPtr would make the controller
  // keep itself alive through its signal.
  capture->signal_key_pressed().connect(
      [this, capture = capture.get()](guint, guint, Gdk::ModifierType) {
        GdkEvent* gdkEvent = currentKeyEvent(*capture);
        // Has to come before keyEvent, which compares the event's time with the one recorded here.
        // The bubble handler translates the same event again and gets the same answer without
        // recording it a second time.
        noteKey(gdkEvent);
        const auto event = keyEvent(gdkEvent);
        Application* application = Application::shared();
        // True stops the event here, so neither the focused widget nor the bubble handler gets it.
        return event && application != nullptr && application->sendEvent(*event);
      },
      false);
  capture->signal_key_released().connect(
      [this, capture = capture.get()](guint, guint keycode, Gdk::ModifierType) {
        GdkEvent* gdkEvent = currentKeyEvent(*capture);
        noteKey(gdkEvent);
        const auto event = keyEvent(gdkEvent);
        Application* application = Application::shared();
        if (event && application != nullptr && application->sendEvent(*event)) {
          internals_->claimedReleases.insert(keycode);
        }
      },
      false);
  window.add_controller(capture);

  auto bubble = Gtk::EventControllerKey::create();
  bubble->set_propagation_phase(Gtk::PropagationPhase::BUBBLE);
  bubble->signal_key_pressed().connect(
      [this, bubble = bubble.get()](guint, guint, Gdk::ModifierType) {
        const auto event = keyEvent(currentKeyEvent(*bubble));
        // A held modifier key changes nothing, so it is nobody's to have.
        return !event || sendToResponders(*event);
      },
      false);
  bubble->signal_key_released().connect(
      [this, bubble = bubble.get()](guint, guint keycode, Gdk::ModifierType) {
        // Erasing uses up the claim, so the next release of the same key reaches the responders
        // again.
        if (internals_->claimedReleases.erase(keycode) != 0) return;
        if (const auto event = keyEvent(currentKeyEvent(*bubble))) sendToResponders(*event);
      },
      false);
  window.add_controller(bubble);

  window.signal_close_request().connect(
      [this] {
        // The window's own rules decide, and closing only hides it. Returning true keeps GTK from
        // running its default handler, which would destroy the window.
        performClose(this);
        return true;
      },
      false);
  window.property_is_active().signal_changed().connect([this] {
    if (Application* application = Application::shared()) application->windowActivationChanged(this);
  });
  window.signal_map().connect(
      [this] {
        // Connected to run after GTK's own map handler, so the surface is mapped by now. Each
        // request is cleared as it is read, so hiding and showing the window again does not move
        // it.
        if (const auto place = std::exchange(internals_->placeWhenMapped, std::nullopt)) {
          requestPlacementAt(*gtkWindow_, place->first, place->second);
        }
        if (!internals_->centerWhenMapped) return;
        internals_->centerWhenMapped = false;
        placeInMiddle();
      },
      true);
  return true;
}

Gtk::Window& Window::gtkWindow() const { return *gtkWindow_; }

void Window::setOpaque(bool opaque) {
  opaque_ = opaque;
  applyBackground();
}

void Window::setBackgroundColor(Color color) {
  backgroundColor_ = color;
  applyBackground();
}

void Window::applyBackground() {
  // Before initWithContentRect only the stored values change; that call applies them once the
  // provider exists.
  if (!internals_) return;
  // An opaque window ignores the colour's alpha: 0.5 is written as 1.
  const double alpha = opaque_ ? 1.0 : backgroundColor_.alpha;
  internals_->background->load_from_data("window { background: " + cssColor(backgroundColor_, alpha) +
                                         "; box-shadow: none; border: none; }");
}

bool Window::isKeyWindow() const { return gtkWindow_ && gtkWindow_->is_active(); }

bool Window::isVisible() const { return gtkWindow_ && gtkWindow_->get_visible(); }

void Window::makeKeyAndOrderFront(const void*) {
  if (!gtkWindow_) return;
  // Only a hidden window is fitted, so bringing a visible one to the front keeps its size.
  if (!gtkWindow_->get_visible()) fitInWorkArea();
  gtkWindow_->set_focus_visible(false);
  gtkWindow_->present();
}

// As AppKit's, a window shows within its screen's visible frame: on a small or scaled screen a
// window made for a large one would open with its header out of reach.
void Window::fitInWorkArea() {
  const Size size = contentSize();
  const auto [width, height] = sizeWithinWorkArea(int(std::lround(size.width)), int(std::lround(size.height)));
  if (width < size.width || height < size.height) setContentSize({double(width), double(height)});
}

void Window::orderOut(const void*) {
  if (gtkWindow_) gtkWindow_->hide();
}

void Window::center() {
  if (!gtkWindow_) return;
  if (gtkWindow_->get_mapped()) {
    placeInMiddle();
  } else {
    internals_->centerWhenMapped = true;
  }
}

void Window::placeInMiddle() {
  // The surface has no size of its own yet when it is mapped: the content's is the one.
  const Size size = contentSize();
  requestPlacementInMiddle(*gtkWindow_, int(std::lround(size.width)), int(std::lround(size.height)));
}

void Window::close() {
  // Tracking ends first, so that a nested loop does not go on for a hidden window. The frame is
  // saved before hiding, because saveFrameUsingName does nothing once the window is unmapped.
  endTracking();
  if (!frameAutosaveName_.empty()) saveFrameUsingName(frameAutosaveName_);
  if (gtkWindow_) gtkWindow_->hide();
}

bool Window::setFrameUsingName(const std::string& name) {
  const auto saved = loadFrame(name);
  // Without a saved frame the window stays as it is, and false tells the caller to place it some
  // other way.
  if (!gtkWindow_ || !saved) return false;
  const auto [width, height] = sizeWithinWorkArea(saved->width, saved->height);
  setContentSize({double(width), double(height)});
  // Maximised after the size is set, so that unmaximising returns to the saved size.
  if (saved->maximized) gtkWindow_->maximize();
  // An earlier center() call would otherwise still move the window at its next mapping, away from
  // the saved place.
  internals_->centerWhenMapped = false;
  // A place on a monitor that is gone gives way to the middle of the one there is.
  if (const auto place = placeWithinWorkArea(saved->x, saved->y, width, height)) {
    internals_->placeWhenMapped = *place;
  } else {
    internals_->centerWhenMapped = true;
  }
  return true;
}

void Window::saveFrameUsingName(const std::string& name) {
  if (!gtkWindow_ || !gtkWindow_->get_mapped()) return;
  SavedFrame frame;
  frame.maximized = gtkWindow_->is_maximized();
  // GTK keeps the size the person gave the window as its default size, also while maximized.
  gtkWindow_->get_default_size(frame.width, frame.height);
  // A maximised window is at the screen's corner: the place kept is where it goes back to.
  if (const auto position = frame.maximized ? std::nullopt : positionOnScreen(*gtkWindow_)) {
    std::tie(frame.x, frame.y) = *position;
  } else if (const auto kept = loadFrame(name)) {
    // No position could be read now, so the one saved earlier under this name is carried over
    // instead of being replaced by the defaults.
    frame.x = kept->x;
    frame.y = kept->y;
  }
  saveFrame(name, frame);
}

void Window::performClose(const void*) {
  if (windowShouldClose()) close();
}

// The content view's frame comes first, as it follows each allocation; without a view the GTK
// default size stands in, and before initWithContentRect the size is zero.
Size Window::contentSize() const {
  if (contentView_) return contentView_->frame().size;
  if (!gtkWindow_) return {};
  int width = 0, height = 0;
  gtkWindow_->get_default_size(width, height);
  return {double(width), double(height)};
}

void Window::setContentSize(Size size) {
  if (gtkWindow_) gtkWindow_->set_default_size(int(std::lround(size.width)), int(std::lround(size.height)));
  // Set at once, so that contentSize() gives the new size before GTK has allocated the window
  // again.
  if (contentView_) contentView_->setFrameSize(size);
}

void Window::setContentMinSize(Size size) {
  if (gtkWindow_ && contentView_) {
    // The request belongs to this view's widget, so it has to be made again after the content view
    // is replaced.
    contentView_->widget().set_size_request(int(std::lround(size.width)), int(std::lround(size.height)));
  }
}

void Window::setContentView(std::unique_ptr<View> view) {
  contentViewController_.reset();
  ownedContentView_ = std::move(view);
  if (contentView_) contentView_->window_ = nullptr;
  contentView_ = ownedContentView_.get();
  if (gtkWindow_) gtkWindow_->unset_child();
  if (!contentView_) return;
  contentView_->window_ = this;
  if (gtkWindow_) {
    int width = 0, height = 0;
    gtkWindow_->get_default_size(width, height);
    // The view's own frame gives way to the window's default size now, so its subviews are
    // autoresized before the first allocation.
    contentView_->setFrame(Rect{{0, 0}, {double(width), double(height)}});
    gtkWindow_->set_child(contentView_->widget());
  }
}

void Window::setContentViewController(std::unique_ptr<ViewController> controller) {
  // GTK lets go of the old widget and the back pointer is cleared while the old view still exists.
  // The reset of ownedContentView_ or the change of controller below then destroys it.
  if (gtkWindow_) gtkWindow_->unset_child();
  if (contentView_) contentView_->window_ = nullptr;
  contentView_ = nullptr;
  ownedContentView_.reset();
  contentViewController_ = std::move(controller);
  if (!contentViewController_) return;
  contentView_ = contentViewController_->view();
  contentView_->window_ = this;
  // Unlike in setContentView, the view keeps the frame its controller gave it until GTK allocates
  // the window.
  if (gtkWindow_) gtkWindow_->set_child(contentView_->widget());
}

// GTK's focus comes first, so a click that focuses a widget inside a view also changes the
// responder. The stored responder serves those without a focused widget, and the window itself is
// the last choice, so the result is not null.
Responder* Window::firstResponder() const {
  if (gtkWindow_) {
    if (View* focused = View::viewOfWidget(gtkWindow_->get_focus())) return focused;
  }
  return firstResponder_ ? firstResponder_ : const_cast<Window*>(this);
}

bool Window::makeFirstResponder(Responder* responder) {
  if (responder == nullptr || responder == this) {
    firstResponder_ = nullptr;
    if (gtkWindow_) gtkWindow_->unset_focus();
    return true;
  }
  if (!responder->acceptsFirstResponder()) return false;
  if (auto* view = dynamic_cast<View*>(responder); view && view->hasWidget()) {
    // grab_focus fails on a widget that is not focusable, so this comes first. If GTK still
    // refuses, the stored responder stays as it was. A view without a widget is only remembered.
    view->widget().set_focusable(true);
    if (!view->widget().grab_focus()) return false;
  }
  firstResponder_ = responder;
  return true;
}

// The window ends the responder chain: an event arriving at one of these three tells
// sendToResponders that no responder claimed it.
void Window::keyDown(const Event&) { keyReachedWindow_ = true; }
void Window::keyUp(const Event&) { keyReachedWindow_ = true; }
void Window::flagsChanged(const Event&) { keyReachedWindow_ = true; }

// Returns true when the event was claimed. Responders return nothing, so the one sign of an
// unclaimed event is the flag the window's own handlers set; it is cleared first so that an
// earlier event cannot count. When the window itself is the first responder, the result for a key
// is false.
bool Window::sendToResponders(const Event& event) {
  Responder* responder = firstResponder();
  keyReachedWindow_ = false;
  switch (event.type) {
    case EventType::KeyDown:
      responder->keyDown(event);
      break;
    case EventType::KeyUp:
      responder->keyUp(event);
      break;
    case EventType::FlagsChanged:
      responder->flagsChanged(event);
      break;
    default:
      return false;
  }
  return !std::exchange(keyReachedWindow_, false);
}

void Window::noteKey(GdkEvent* gdkEvent) {
  const unsigned keycode = gdk_key_event_get_keycode(gdkEvent);
  if (gdk_event_get_event_type(gdkEvent) == GDK_KEY_PRESS) {
    // Auto-repeat sends further presses without a release. try_emplace keeps the time of the first
    // one, which is how keyEvent tells them apart.
    keysDown_.try_emplace(keycode, gdk_event_get_time(gdkEvent));
  } else {
    keysDown_.erase(keycode);
  }
}

std::optional<Event> Window::keyEvent(GdkEvent* gdkEvent) const {
  Event event;
  event.window = const_cast<Window*>(this);
  const bool pressed = gdk_event_get_event_type(gdkEvent) == GDK_KEY_PRESS;
  const unsigned keycode = gdk_key_event_get_keycode(gdkEvent);
  const unsigned keyval = gdk_key_event_get_keyval(gdkEvent);
  const std::uint64_t flags = modifierFlagsFromGdkState(gdk_event_get_modifier_state(gdkEvent));
  // Below 8 the unsigned subtraction would wrap round. Keycode 38 becomes evdev code 30.
  event.keyCode = keycode >= 8 ? keyCodeFromEvdev(keycode - 8) : kNoKeyCode;
  event.gdkTime = gdk_event_get_time(gdkEvent);
  // GDK counts milliseconds and the timestamp is in seconds: 12500 becomes 12.5.
  event.timestamp = event.gdkTime / 1000.0;
  const auto held = keysDown_.find(keycode);
  // A first press at 5000 was recorded with 5000 and is no repeat; the next press at 5030 still
  // finds 5000 and is one.
  const bool repeat = pressed && held != keysDown_.end() && held->second != event.gdkTime;

  if (modifierFlagOfKeyval(keyval) != 0) {
    if (repeat) return std::nullopt;
    event.type = EventType::FlagsChanged;
    event.modifierFlags = flagsAfterModifierKey(flags, keyval, pressed);
    return event;
  }
  event.type = pressed ? EventType::KeyDown : EventType::KeyUp;
  event.modifierFlags = flags | keyKindFlags(event.keyCode);
  event.isARepeat = repeat;
  // As AppKit's, the characters ignore every modifier but Shift: Shift+T is "T".
  guint plain = keyval;
  const auto shift = GdkModifierType(gdk_event_get_modifier_state(gdkEvent) & GDK_SHIFT_MASK);
  // The layout comes from the event, so the character fits the keyboard layout it was typed with.
  // Ctrl+Shift+T passes only Shift and gives "T".
  gdk_display_translate_key(gdk_event_get_display(gdkEvent), keycode, shift, int(gdk_key_event_get_layout(gdkEvent)),
                            &plain, nullptr, nullptr, nullptr);
  event.charactersIgnoringModifiers = charactersForKeyval(plain);
  return event;
}

bool Window::isMiniaturized() const {
  if (!gtkWindow_) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow_->gobj()));
  // A window that is not realised has no surface yet and counts as not miniaturised.
  return surface && GDK_IS_TOPLEVEL(surface) &&
         (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
}

void Window::miniaturize(const void*) {
  if (gtkWindow_ && isMiniaturizable()) gtkWindow_->minimize();
}

bool Window::isZoomed() const { return gtkWindow_ && gtkWindow_->is_maximized(); }

void Window::zoom(const void*) {
  if (!gtkWindow_) return;
  if (gtkWindow_->is_maximized()) gtkWindow_->unmaximize();
  else gtkWindow_->maximize();
}

void Window::performWindowDragWithEvent(const Event& event) {
  if (!gtkWindow_ || event.device == nullptr) return;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow_->gobj()));
  if (!surface || !GDK_IS_TOPLEVEL(surface)) return;
  // The window manager takes over the drag from here. It needs the press in surface coordinates, y
  // down, which is why the event carries them beside locationInWindow. A button of 0 is passed as
  // 1, the primary button.
  gdk_toplevel_begin_move(GDK_TOPLEVEL(surface), event.device, int(event.button == 0 ? 1 : event.button),
                          event.surfaceLocation.x, event.surfaceLocation.y, event.gdkTime);
}

bool Window::movedFarEnoughToDrag(Point pressedAt, Point now) {
  constexpr double kDragDistance = 5.0;
  // Either axis has to reach the distance by itself: a move of 5 across is a drag, one of 3 across
  // and 4 down is not.
  return std::fabs(now.x - pressedAt.x) >= kDragDistance || std::fabs(now.y - pressedAt.y) >= kDragDistance;
}

// Blocks in a nested main loop until the handler asks to stop, the timeout passes or endTracking
// is called. A call made while tracking is already running returns at once.
void Window::trackEventsMatchingMask(EventMask mask, double timeout, const TrackingHandler& handler) {
  if (tracking_ || !gtkWindow_) return;
  Tracking tracking{mask, &handler, g_main_loop_new(nullptr, FALSE), {}};
  tracking_ = &tracking;
  guint timer = 0;
  // An infinite timeout sets no timer, which leaves the handler and endTracking to end the loop. A
  // negative one counts as 0.
  if (std::isfinite(timeout) && timeout < 1e9) {
    timer = g_timeout_add(
        guint(std::max(0.0, timeout) * 1000),
        [](gpointer loop) {
          g_main_loop_quit(static_cast<GMainLoop*>(loop));
          return G_SOURCE_REMOVE;
        },
        tracking.loop);
  }
  g_main_loop_run(tracking.loop);
  // A timer that fired has removed itself, and GLib complains about removing an unknown source,
  // hence the lookup.
  if (timer != 0 && g_main_context_find_source_by_id(nullptr, timer)) g_source_remove(timer);
  g_main_loop_unref(tracking.loop);
  // Cleared before the held keys are replayed, so that a key handler may start tracking again. The
  // queue is in the local object and stays valid.
  tracking_ = nullptr;
  // The keys that came while tracking go their usual way through the AppKit side.
  for (const Event& event : tracking.heldKeys) {
    Application* application = Application::shared();
    // The same order as in the controllers: the application first, then the responders if it
    // leaves the key.
    if (application != nullptr && application->sendEvent(event)) continue;
    sendToResponders(event);
  }
}

void Window::endTracking() {
  if (tracking_) g_main_loop_quit(tracking_->loop);
}

// Returns true to keep the event from the rest of GTK. A press or motion outside the mask is
// swallowed as well, only without a call of the handler.
bool Window::handleTrackedEvent(GdkEvent* gdkEvent) {
  switch (gdk_event_get_event_type(gdkEvent)) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY: {
      const Event event = mouseEvent(gdkEvent);
      if (tracking_->mask & eventMaskFromType(event.type)) {
        bool stop = false;
        (*tracking_->handler)(event, stop);
        if (stop) endTracking();
      }
      // GTK still sees the release, or it would keep the pressed widget marked active.
      return gdk_event_get_event_type(gdkEvent) != GDK_BUTTON_RELEASE;
    }
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE:
      // The key controllers do not see this event, so the key has to be recorded here to keep
      // keysDown_ right after tracking. Repeats of a held modifier give no event and are not
      // queued.
      noteKey(gdkEvent);
      if (auto event = keyEvent(gdkEvent)) tracking_->heldKeys.push_back(std::move(*event));
      return true;
    case GDK_SCROLL:
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
      return true;
    default:
      return false;
  }
}

Event Window::mouseEvent(GdkEvent* gdkEvent) const {
  Event event;
  event.window = const_cast<Window*>(this);
  const GdkModifierType state = gdk_event_get_modifier_state(gdkEvent);
  const GdkEventType type = gdk_event_get_event_type(gdkEvent);
  if (type == GDK_BUTTON_PRESS || type == GDK_BUTTON_RELEASE) {
    event.button = gdk_button_event_get_button(gdkEvent);
    // Every button but the secondary one gives a left event, while event.button keeps its number:
    // a middle press is LeftMouseDown with button 2.
    const bool right = event.button == GDK_BUTTON_SECONDARY;
    if (type == GDK_BUTTON_PRESS) {
      event.type = right ? EventType::RightMouseDown : EventType::LeftMouseDown;
    } else {
      event.type = right ? EventType::RightMouseUp : EventType::LeftMouseUp;
    }
  } else if (state & GDK_BUTTON1_MASK) {
    // A motion event names no button, so the held ones in its state decide. With both held it is a
    // left drag.
    event.type = EventType::LeftMouseDragged;
    event.button = GDK_BUTTON_PRIMARY;
  } else if (state & GDK_BUTTON3_MASK) {
    event.type = EventType::RightMouseDragged;
    event.button = GDK_BUTTON_SECONDARY;
  } else {
    event.type = EventType::MouseMoved;
  }
  double x = 0, y = 0;
  gdk_event_get_position(gdkEvent, &x, &y);
  event.surfaceLocation = {x, y};
  event.locationInWindow = windowPointFromSurface(x, y);
  event.modifierFlags = modifierFlagsFromGdkState(state);
  event.device = gdk_event_get_device(gdkEvent);
  event.gdkTime = gdk_event_get_time(gdkEvent);
  event.timestamp = event.gdkTime / 1000.0;
  return event;
}

// Asks for the pointer's position now instead of taking it from the last event. Without a surface
// the result is (0, 0).
Point Window::mouseLocationOutsideOfEventStream() const {
  if (!gtkWindow_) return {};
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(gtkWindow_->gobj()));
  if (!surface) return {};
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_surface_get_display(surface)));
  double x = 0, y = 0;
  if (pointer) gdk_surface_get_device_position(surface, pointer, &x, &y, nullptr);
  return windowPointFromSurface(x, y);
}

Point Window::windowPointFromSurface(double x, double y) const {
  double offsetX = 0, offsetY = 0;
  // The surface can be larger than the window widget, for instance by the shadow around it. With
  // an offset of 12, surface x 112 is x 100 in the widget.
  gtk_native_get_surface_transform(GTK_NATIVE(gtkWindow_->gobj()), &offsetX, &offsetY);
  return convertPointFromWidget(*gtkWindow_, x - offsetX, y - offsetY);
}

Point Window::convertPointFromWidget(Gtk::Widget& widget, double x, double y) const {
  if (!gtkWindow_) return {};
  Gtk::Widget* target = contentView_ && contentView_->hasWidget() ? &contentView_->widget() : gtkWindow_.get();
  double targetX = x, targetY = y;
  widget.translate_coordinates(*target, x, y, targetX, targetY);
  // GTK measures from the top and the window's points from the bottom: y 30 in a content widget
  // 400 high becomes 370. Without a content widget the whole GTK window is the reference.
  return {targetX, double(target->get_height()) - targetY};
}

}  // namespace corvanto::appkit
