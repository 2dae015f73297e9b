/*
 * Ties a controller to the view it owns: the view is built on first request, and its back pointer
 * is set or cleared as it comes and goes.
 */
#include "ViewController.h"

#include "Window.h"

namespace corvanto::appkit {

ViewController::~ViewController() {
  if (view_) view_->viewController_ = nullptr;
}

View* ViewController::view() {
  if (!view_) {
    loadView();
    // An override of loadView may set no view; viewDidLoad and the caller still get one.
    if (!view_) setView(std::make_unique<View>());
    viewDidLoad();
  }
  return view_.get();
}

void ViewController::setView(std::unique_ptr<View> view) {
  if (view_) view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_) view_->viewController_ = this;
}

Responder* ViewController::nextResponder() const {
  if (!view_) return nullptr;
  if (view_->superview()) return view_->superview();
  return view_->window_;
}

void ViewController::loadView() { setView(std::make_unique<View>()); }

}  // namespace corvanto::appkit
