/*
 * Hands unclaimed key events up the chain, one recursive call per responder, until nextResponder
 * answers null.
 */
#include "Responder.h"

namespace corvanto::appkit {

void Responder::keyDown(const Event& event) {
  if (Responder* next = nextResponder()) next->keyDown(event);
}

void Responder::keyUp(const Event& event) {
  if (Responder* next = nextResponder()) next->keyUp(event);
}

void Responder::flagsChanged(const Event& event) {
  if (Responder* next = nextResponder()) next->flagsChanged(event);
}

}  // namespace corvanto::appkit
