/*
 * Routes keyboard events that reach the host through the responder chain to the script's handlers,
 * starting at the view with the GTK focus. Presses and releases climb from there through the
 * parents in offerKey until a view claims them, and unclaimed ones go to the base Responder.
 * Modifier changes take a separate path: they stop at the nearest generic view, whether or not it
 * has a handler.
 */
#include "ViewHostPrivate.h"

#include "GenericView.h"
#include "KeyConversion.h"

#include "platform/appkit/View.h"
#include "platform/foundation/Log.h"

#include <gtkmm/root.h>

namespace corvanto::host::views {

appkit::Responder* ViewHost::nextResponder() const {
  // While no script root view is set, the chain ends here.
  return scriptRootView_ ? scriptRootView_->nextResponder() : nullptr;
}

ScriptView* ViewHost::focusedView() const {
  auto* root = const_cast<ViewHost*>(this)->rootWidget().get_root();
  return root ? viewAt(root->get_focus()) : nullptr;
}

void ViewHost::keyDown(const appkit::Event& event) {
  if (!offerKey(event)) Responder::keyDown(event);
}

void ViewHost::keyUp(const appkit::Event& event) {
  if (!offerKey(event)) Responder::keyUp(event);
}

void ViewHost::flagsChanged(const appkit::Event& event) {
  GenericView* first = nullptr;
  for (ScriptView* view = focusedView(); view && !first; view = view->parent()) {
    first = dynamic_cast<GenericView*>(view);
  }
  if (!first) {
    Responder::flagsChanged(event);
    return;
  }
  if (const auto change = modifierChange(event.keyCode, event.modifierFlags, first->tag())) {
    foundation::systemLog(change->logLine);
    const char* handler = change->event.down ? "onKeyDown" : "onKeyUp";
    if (first->hasHandler(handler)) emit(first->tag(), handler, change->event.toValue());
  }
  // A generic view never passes a modifier change on.
}

bool ViewHost::offerKey(const appkit::Event& event) {
  const bool press = event.type == appkit::EventType::KeyDown;
  const char* handler = press ? "onKeyDown" : "onKeyUp";
  const KeyFacts facts{event.keyCode, event.modifierFlags, event.charactersIgnoringModifiers};
  for (ScriptView* view = focusedView(); view; view = view->parent()) {
    auto* generic = dynamic_cast<GenericView*>(view);
    // A generic view without the handler, or one for which keyboardEvent yields nothing, lets the
    // key climb on to its parent.
    if (!generic || !generic->hasHandler(handler)) continue;
    const auto object =
        keyboardEvent(facts, press, generic->tag(), press ? generic->validKeysDown() : generic->validKeysUp());
    if (object) {
      emit(generic->tag(), handler, object->toValue());
      return true;
    }
  }
  return false;
}

}  // namespace corvanto::host::views
