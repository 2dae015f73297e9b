/*
 * Translates the key events that reach the window into notifications through one table of key
 * codes; a key without a row goes on to the base Window. Modifier keys take a separate path,
 * because press and release arrive as the same kind of event and only the flags tell them apart. A
 * close request goes through the application, so that closing the window can end the whole
 * process.
 */
#include "CorvantoWindow.h"

#include "KeyNotification.h"

#include "modules/keyboard/KestiKeyBoard.h"
#include "platform/appkit/Application.h"

#include <cstdint>

namespace corvanto::app {
namespace {

using keyboard::KestiKeyBoard;
namespace KeyCode = appkit::KeyCode;

// Holds functions instead of the names themselves: their addresses are constants, so the table can
// be constexpr although the names are std::string values.
struct KeyRow {
  std::uint16_t keyCode;
  std::string (*down)();
  std::string (*up)();
};

constexpr KeyRow kKeyRows[] = {
    {KeyCode::Delete, &KestiKeyBoard::delete_Down_NotificationName, &KestiKeyBoard::delete_Up_NotificationName},
    {KeyCode::Space, &KestiKeyBoard::blank_Down_NotificationName, &KestiKeyBoard::blank_Up_NotificationName},
    {KeyCode::Escape, &KestiKeyBoard::esc_Down_NotificationName, &KestiKeyBoard::esc_Up_NotificationName},
    {KeyCode::Return, &KestiKeyBoard::return_Down_NotificationName, &KestiKeyBoard::return_Up_NotificationName},
    {KeyCode::UpArrow, &KestiKeyBoard::up_Down_NotificationName, &KestiKeyBoard::up_Up_NotificationName},
    {KeyCode::DownArrow, &KestiKeyBoard::down_Down_NotificationName, &KestiKeyBoard::down_Up_NotificationName},
    {KeyCode::LeftArrow, &KestiKeyBoard::left_Down_NotificationName, &KestiKeyBoard::left_Up_NotificationName},
    {KeyCode::RightArrow, &KestiKeyBoard::right_Down_NotificationName, &KestiKeyBoard::right_Up_NotificationName},
};

// The pointer leads into the static table and stays valid; null means that the key has no row.
const KeyRow* rowFor(std::uint16_t keyCode) {
  for (const KeyRow& row : kKeyRows) {
    if (row.keyCode == keyCode) return &row;
  }
  return nullptr;
}

}  // namespace

bool CorvantoWindow::initWithContentRect(appkit::Rect contentRect, std::uint64_t, appkit::BackingStoreType, bool) {
  // The caller's style, backing and defer are ignored, so the Titled, Closable and Resizable that
  // MainInterface passes have no effect.
  if (!Window::initWithContentRect(contentRect, appkit::StyleMask::Miniaturizable, appkit::BackingStoreType::Buffered,
                                   false)) {
    return false;
  }
  // MainInterface reverses these two settings afterwards when the display has no compositor.
  setOpaque(false);
  setBackgroundColor(appkit::Color::clear());
  return true;
}

void CorvantoWindow::keyDown(const appkit::Event& event) {
  if (const KeyRow* row = rowFor(event.keyCode)) postKeyNotification(row->down());
  else Window::keyDown(event);
}

void CorvantoWindow::keyUp(const appkit::Event& event) {
  if (const KeyRow* row = rowFor(event.keyCode)) postKeyNotification(row->up());
  else Window::keyUp(event);
}

void CorvantoWindow::flagsChanged(const appkit::Event& event) {
  using namespace appkit::ModifierFlag;
  if (event.keyCode == KeyCode::Command) {
    postKeyNotification(event.modifierFlags & Command ? KestiKeyBoard::command_Down_NotificationName()
                                                      : KestiKeyBoard::command_Up_NotificationName());
  } else if (event.keyCode == KeyCode::Shift) {
    postKeyNotification(event.modifierFlags & Shift ? KestiKeyBoard::shift_Down_NotificationName()
                                                    : KestiKeyBoard::shift_Up_NotificationName());
  } else {
    Window::flagsChanged(event);
  }
}

void CorvantoWindow::performClose(const void* sender) {
  if (!windowShouldClose()) return;
  // With no shared application there is nothing to terminate, so the window just closes.
  if (appkit::Application* application = appkit::Application::shared()) {
    application->terminate(sender);
  } else {
    close();
  }
}

}  // namespace corvanto::app
