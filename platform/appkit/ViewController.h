#pragma once

#include "Responder.h"
#include "View.h"

#include <memory>

namespace corvanto::appkit {

// Manages one view, which it owns and loads on first use.
class ViewController : public Responder {
 public:
  ViewController() = default;
  ~ViewController() override;

  // Loads the view on the first call: loadView, then viewDidLoad.
  View* view();
  bool isViewLoaded() const { return view_ != nullptr; }
  void setView(std::unique_ptr<View> view);

  // After the view, the controller: then the view's superview, or its window.
  Responder* nextResponder() const override;

 protected:
  // Makes the view; the default is a plain View with a zero frame.
  virtual void loadView();
  virtual void viewDidLoad() {}

 private:
  std::unique_ptr<View> view_;
};

}  // namespace corvanto::appkit
