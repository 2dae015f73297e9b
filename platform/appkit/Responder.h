#pragma once

#include "Event.h"

namespace corvanto::appkit {

// A link of the responder chain. Key events start at the window's first responder; each
// responder that does not claim one passes it to its next responder, which ends at the window.
class Responder {
 public:
  Responder() = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  virtual ~Responder() = default;

  virtual Responder* nextResponder() const { return nullptr; }
  virtual bool acceptsFirstResponder() const { return false; }

  // Each passes the event on to the next responder; the end of the chain drops it.
  virtual void keyDown(const Event& event);
  virtual void keyUp(const Event& event);
  virtual void flagsChanged(const Event& event);
};

}  // namespace corvanto::appkit
