#pragma once

#include "Event.h"
#include "Geometry.h"
#include "Responder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk
typedef struct _GdkEvent GdkEvent;

namespace corvanto::appkit {

class View;
class ViewController;

// AppKit's window style mask bits.
namespace StyleMask {
constexpr std::uint64_t Borderless = 0;
constexpr std::uint64_t Titled = 1;
constexpr std::uint64_t Closable = 2;
constexpr std::uint64_t Miniaturizable = 4;
constexpr std::uint64_t Resizable = 8;
}  // namespace StyleMask

enum class BackingStoreType { Retained = 0, Nonretained = 1, Buffered = 2 };

// A top-level window over a Gtk::Window, with AppKit's behaviour.
//
// Key events: a capture-phase key controller hands each one to Application::sendEvent first
// (the application may claim it); otherwise GTK delivers it to the focused widget (a text
// field types it), and what no widget claims reaches the window's bubble-phase controller,
// which sends it along the responder chain from the first responder (the view that holds the
// GTK focus, else the one made first responder): keyDown / keyUp / flagsChanged, each passing
// on to the next responder up to the window. A modifier key's press or release is a
// FlagsChanged event carrying the flags after the change. A press that follows a press of the
// same key with no release is a repeat. A key that reaches the window's own handlers is
// nobody's: GTK's handling goes on (Tab moves the focus).
class Window : public Responder {
 public:
  using TrackingHandler = std::function<void(const Event& event, bool& stop)>;

  Window();
  ~Window() override;

  // Makes the GTK window with the content size of `contentRect` (X11 clients do not choose
  // their position: see center). Titled gives a decorated window, Closable a close button;
  // a window is resizable from outside when it is Resizable or has no title bar (which gives
  // the user no handle of its own). Miniaturizable decides whether miniaturize acts. The
  // backing store and defer flag are recorded. Answers whether a window was made.
  virtual bool initWithContentRect(Rect contentRect, std::uint64_t styleMask, BackingStoreType backing, bool defer);

  std::uint64_t styleMask() const { return styleMask_; }
  BackingStoreType backingType() const { return backing_; }
  bool isDeferred() const { return deferred_; }

  // A window that is not opaque shows what lies beneath wherever its content leaves the
  // background colour's alpha below 1 (with a compositor; without one, X shows black).
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque);
  Color backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Color color);

  virtual bool canBecomeKeyWindow() const { return (styleMask_ & StyleMask::Titled) != 0; }
  virtual bool canBecomeMainWindow() const { return canBecomeKeyWindow(); }
  // The window that has the keyboard focus of the desktop.
  bool isKeyWindow() const;
  bool isVisible() const;

  void makeKeyAndOrderFront(const void* sender);
  void orderOut(const void* sender);
  // As AppKit's: setFrameUsingName gives the window the frame kept under the name, where it
  // still fits a screen, and answers whether there was one; with an autosave name the frame is
  // kept whenever the window closes or the application ends.
  bool setFrameUsingName(const std::string& name);
  void setFrameAutosaveName(const std::string& name) { frameAutosaveName_ = name; }
  void saveFrameUsingName(const std::string& name);
  const std::string& frameAutosaveName() const { return frameAutosaveName_; }
  // Asks the window manager to place the window in the middle of its monitor (X11).
  void center();
  // Hides the window for good.
  void close();
  // A close request from the user or the window manager; closes the window unless it should not.
  virtual void performClose(const void* sender);
  // Asked by performClose, as a window's delegate is: false keeps the window as it is. None set:
  // the window closes.
  void setShouldClose(std::function<bool()> shouldClose) { shouldClose_ = std::move(shouldClose); }
  bool windowShouldClose() const { return !shouldClose_ || shouldClose_(); }

  Size contentSize() const;
  void setContentSize(Size size);
  void setContentMinSize(Size size);

  View* contentView() const { return contentView_; }
  void setContentView(std::unique_ptr<View> view);
  ViewController* contentViewController() const { return contentViewController_.get(); }
  // The controller's view becomes the content view.
  void setContentViewController(std::unique_ptr<ViewController> controller);

  // The view holding the GTK focus, else the responder made first, else the window.
  Responder* firstResponder() const;
  // A view takes the GTK focus; answers false when it cannot.
  bool makeFirstResponder(Responder* responder);

  // The end of the responder chain: a key that gets here goes back to GTK. A subclass that
  // claims a key does not call these.
  void keyDown(const Event& event) override;
  void keyUp(const Event& event) override;
  void flagsChanged(const Event& event) override;

  bool isMiniaturizable() const { return (styleMask_ & StyleMask::Miniaturizable) != 0; }
  bool isMiniaturized() const;
  // Minimises through the window manager when the window is miniaturizable; else nothing.
  void miniaturize(const void* sender);

  bool isZoomed() const;
  // Fills the screen's work area, or gives the window back its size when it does.
  void zoom(const void* sender);

  // Lets the window manager move the window with the pointer from the pointer event `event`
  // (a press or a drag of the left button) until the button is released.
  void performWindowDragWithEvent(const Event& event);
  // Whether a pointer pressed at `pressedAt` and now at `now` has moved far enough (5 points
  // along either axis) to drag the window rather than click.
  static bool movedFarEnoughToDrag(Point pressedAt, Point now);
  // Runs a nested loop that hands each pointer event of the window whose type is in `mask`
  // to `handler` until it sets `stop` (or `timeout` seconds pass; infinite or huge: none).
  // Other sources of the main context keep running; other input of the window waits: key
  // events are held and sent (application, then the responder chain) after tracking ends,
  // other pointer events are dropped; a button release also goes on to GTK, which keeps its own
  // count of pressed widgets. Tracking ends as well when the application terminates.
  void trackEventsMatchingMask(EventMask mask, double timeout, const TrackingHandler& handler);
  void endTracking();

  // The pointer's position now, in window coordinates.
  Point mouseLocationOutsideOfEventStream() const;
  // A point in `widget`'s GTK coordinates (a widget of this window), in window coordinates.
  Point convertPointFromWidget(Gtk::Widget& widget, double x, double y) const;
  // The AppKit event of a GDK button or motion event of this window (a press, release or drag
  // of the left or right button; motion with no button is MouseMoved).
  Event mouseEvent(GdkEvent* event) const;

  Gtk::Window& gtkWindow() const;

 private:
  struct Tracking;
  struct Internals;

  Point windowPointFromSurface(double x, double y) const;
  void applyBackground();
  void placeInMiddle();
  void fitInWorkArea();
  // Keeps the record of held keys that tells a repeat; once per GDK key event, before keyEvent.
  void noteKey(GdkEvent* event);
  // The key event of a GDK key event; none for a held modifier key, which changes nothing.
  std::optional<Event> keyEvent(GdkEvent* event) const;
  // Sends a key event along the responder chain: answers whether a responder took it.
  bool sendToResponders(const Event& event);
  bool handleTrackedEvent(GdkEvent* event);

  std::unique_ptr<Gtk::Window> gtkWindow_;
  std::unique_ptr<Internals> internals_;
  std::string frameAutosaveName_;
  std::uint64_t styleMask_ = StyleMask::Borderless;
  BackingStoreType backing_ = BackingStoreType::Buffered;
  bool deferred_ = false;
  bool opaque_ = true;
  Color backgroundColor_ = Color::windowBackground();
  View* contentView_ = nullptr;
  std::unique_ptr<View> ownedContentView_;
  std::unique_ptr<ViewController> contentViewController_;
  Responder* firstResponder_ = nullptr;
  std::function<bool()> shouldClose_;
  Tracking* tracking_ = nullptr;
  // The keys held down, by hardware keycode, with the time of the press that began each hold:
  // a press of a held key at another time is a repeat.
  std::map<unsigned, std::uint32_t> keysDown_;
  // Set by the window's own key handlers: the key being sent reached the end of the chain.
  bool keyReachedWindow_ = false;
};

}  // namespace corvanto::appkit
