/*
 * Turns key notifications posted inside the process into script events. One macro table yields the
 * name accessors, the observer registrations and the name-to-event map, so a new row reaches them
 * all. The constructor registers the observers and the destructor removes them. In between, a
 * posted notification is looked up by the name in its user info and sent on only if its event is
 * in registedEvents_, the list that addListener fills and stopObserving empties, under one mutex.
 */
#include "KestiKeyBoard.h"

#include "modules/host/ModuleRegistry.h"

#include <algorithm>
#include <utility>

namespace corvanto::keyboard {

namespace {

struct KeyRow {
  std::string (*notificationName)();
  const char* eventName;
};

const std::vector<KeyRow>& keyTable() {
// The ESC_Down row expands to KeyRow{&KestiKeyBoard::esc_Down_NotificationName, "ESC_Down"}, with
// the comma that separates it from the next.
#define KESTI_KEYBOARD_ROW(accessor, eventName) KeyRow{&KestiKeyBoard::accessor, eventName},
  static const std::vector<KeyRow> rows = {KESTI_KEYBOARD_KEY_TABLE(KESTI_KEYBOARD_ROW)};
#undef KESTI_KEYBOARD_ROW
  return rows;
}

}  // namespace

// Each notification name is the accessor's qualified name, as both posters and observer spell it.
#define KESTI_KEYBOARD_DEFINE_ACCESSOR(accessor, eventName) \
  std::string KestiKeyBoard::accessor() { return "+[KestiKeyBoard " #accessor "]"; }
// The row for esc_Down_NotificationName gives "+[KestiKeyBoard esc_Down_NotificationName]".
KESTI_KEYBOARD_KEY_TABLE(KESTI_KEYBOARD_DEFINE_ACCESSOR)
#undef KESTI_KEYBOARD_DEFINE_ACCESSOR

KestiKeyBoard::KestiKeyBoard() {
  addKeyBoardObservers();
  setRegistedEvents({});
}

// The observers' lambdas hold a bare this, so they must be gone before the object is.
KestiKeyBoard::~KestiKeyBoard() { removeKeyBoardObservers(); }

std::vector<std::string> KestiKeyBoard::supportedEvents() const {
  std::vector<std::string> events;
  for (const auto& row : keyTable()) events.emplace_back(row.eventName);
  return events;
}

void KestiKeyBoard::addListener(const std::string& eventName) {
  {
    // The lock covers the list alone and is released before the base class runs. A name already
    // listed is not added again, so one entry stands for all its listeners.
    std::lock_guard lock(registedEventsMutex_);
    if (std::find(registedEvents_.begin(), registedEvents_.end(), eventName) == registedEvents_.end()) {
      registedEvents_.push_back(eventName);
    }
  }
  EventEmitter::addListener(eventName);
}

void KestiKeyBoard::stopObserving() { setRegistedEvents({}); }

void KestiKeyBoard::addKeyBoardObservers() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const auto& row : keyTable()) {
    center.addObserver(this, row.notificationName(),
                       [this](const foundation::Notification& notification) { handleKeyBoardNotification(notification); });
  }
}

void KestiKeyBoard::removeKeyBoardObservers() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  for (const auto& row : keyTable()) center.removeObserver(this, row.notificationName());
}

void KestiKeyBoard::handleKeyBoardNotification(const foundation::Notification& notification) {
  // The user info's "name" decides, not the notification's own name; the posters give both.
  if (!notification.userInfo.is_object()) return;
  const auto name = notification.userInfo.find("name");
  if (name == notification.userInfo.end() || !name->is_string()) return;
  const auto map = notificationEventMap();
  const auto event = map.find(name->get<std::string>());
  if (event == map.end()) return;
  const std::string eventName = event->get<std::string>();

  bool subscribed;
  {
    // The answer is copied out so that the mutex is free during the send: it is not recursive, and
    // a send that came back to addListener on this thread would deadlock.
    std::lock_guard lock(registedEventsMutex_);
    subscribed = std::find(registedEvents_.begin(), registedEvents_.end(), eventName) != registedEvents_.end();
  }
  if (subscribed) sendEventWithName(eventName);
}

foundation::Value KestiKeyBoard::notificationEventMap() {
  foundation::Value map = foundation::Value::object();
  for (const auto& row : keyTable()) map[row.notificationName()] = row.eventName;
  return map;
}

std::vector<std::string> KestiKeyBoard::registedEvents() const {
  std::lock_guard lock(registedEventsMutex_);
  return registedEvents_;
}

void KestiKeyBoard::setRegistedEvents(std::vector<std::string> events) {
  std::lock_guard lock(registedEventsMutex_);
  registedEvents_ = std::move(events);
}

CORVANTO_EXPORT_MODULE(KestiKeyBoard);

}  // namespace corvanto::keyboard
