/*
 * These tests check how the keyboard module turns key notifications from the process-wide
 * notification center into events for the script. Each test gets a new bridge, subscribes by event
 * name, posts notifications and compares the events recorded by the bridge's handler.
 * Subscriptions take effect on the module's own queue, so the helpers wait for that queue before a
 * test goes on. A table of names drives the tests that cover every key.
 */
#include "modules/keyboard/KestiKeyBoard.h"

#include "modules/host/Bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace corvanto::keyboard {
namespace {

using foundation::Notification;
using foundation::NotificationCenter;
using foundation::Value;

// Ties the function that returns a notification's name to the literal text of that name and to the
// event the script receives.
struct Row {
  std::string (*accessor)();
  std::string notificationName;
  std::string eventName;
};

// The order matters: supportedEvents must list the events in the order of these rows. The names
// are written out and not taken from the accessors, so a changed name shows up as a failure.
const std::vector<Row> kRows = {
    {&KestiKeyBoard::command_A_Down_NotificationName, "+[KestiKeyBoard command_A_Down_NotificationName]", "Command+A_Down"},
    {&KestiKeyBoard::command_A_Up_NotificationName, "+[KestiKeyBoard command_A_Up_NotificationName]", "Command+A_Up"},
    {&KestiKeyBoard::command_Down_NotificationName, "+[KestiKeyBoard command_Down_NotificationName]", "Command_Down"},
    {&KestiKeyBoard::command_Up_NotificationName, "+[KestiKeyBoard command_Up_NotificationName]", "Command_Up"},
    {&KestiKeyBoard::shift_Down_NotificationName, "+[KestiKeyBoard shift_Down_NotificationName]", "Shift_Down"},
    {&KestiKeyBoard::shift_Up_NotificationName, "+[KestiKeyBoard shift_Up_NotificationName]", "Shift_Up"},
    {&KestiKeyBoard::delete_Down_NotificationName, "+[KestiKeyBoard delete_Down_NotificationName]", "Delete_Down"},
    {&KestiKeyBoard::delete_Up_NotificationName, "+[KestiKeyBoard delete_Up_NotificationName]", "Delete_Up"},
    {&KestiKeyBoard::blank_Down_NotificationName, "+[KestiKeyBoard blank_Down_NotificationName]", "Blank_Down"},
    {&KestiKeyBoard::blank_Up_NotificationName, "+[KestiKeyBoard blank_Up_NotificationName]", "Blank_Up"},
    {&KestiKeyBoard::esc_Down_NotificationName, "+[KestiKeyBoard esc_Down_NotificationName]", "ESC_Down"},
    {&KestiKeyBoard::esc_Up_NotificationName, "+[KestiKeyBoard esc_Up_NotificationName]", "ESC_Up"},
    {&KestiKeyBoard::return_Down_NotificationName, "+[KestiKeyBoard return_Down_NotificationName]", "Return_Down"},
    {&KestiKeyBoard::return_Up_NotificationName, "+[KestiKeyBoard return_Up_NotificationName]", "Return_Up"},
    {&KestiKeyBoard::up_Down_NotificationName, "+[KestiKeyBoard up_Down_NotificationName]", "Up_Down"},
    {&KestiKeyBoard::up_Up_NotificationName, "+[KestiKeyBoard up_Up_NotificationName]", "Up_Up"},
    {&KestiKeyBoard::down_Down_NotificationName, "+[KestiKeyBoard down_Down_NotificationName]", "Down_Down"},
    {&KestiKeyBoard::down_Up_NotificationName, "+[KestiKeyBoard down_Up_NotificationName]", "Down_Up"},
    {&KestiKeyBoard::left_Down_NotificationName, "+[KestiKeyBoard left_Down_NotificationName]", "Left_Down"},
    {&KestiKeyBoard::left_Up_NotificationName, "+[KestiKeyBoard left_Up_NotificationName]", "Left_Up"},
    {&KestiKeyBoard::right_Down_NotificationName, "+[KestiKeyBoard right_Down_NotificationName]", "Right_Down"},
    {&KestiKeyBoard::right_Up_NotificationName, "+[KestiKeyBoard right_Up_NotificationName]", "Right_Up"},
};

// Posts as the main window does: the name, no sender, user info {"name": name}.
void postKey(const std::string& notificationName) {
  NotificationCenter::defaultCenter().post({notificationName, nullptr, Value{{"name", notificationName}}});
}

// Holds the bridge, the module under test and a record of every event sent.
class KestiKeyBoardTest : public ::testing::Test {
 protected:
  struct Event {
    std::string module;
    std::string name;
    Value body;
  };

  void SetUp() override {
    bridge_ = std::make_unique<host::Bridge>();
    // The lock is needed because events can be recorded while another thread works with the
    // bridge.
    bridge_->setEventHandler([this](const std::string& module, const std::string& name, const Value& body) {
      std::lock_guard lock(mutex_);
      events_.push_back({module, name, body});
    });
    // The bridge keeps the module; this pointer is only borrowed and must not be used once bridge_
    // is reset.
    keyboard_ = dynamic_cast<KestiKeyBoard*>(bridge_->moduleNamed("KestiKeyBoard"));
    ASSERT_NE(keyboard_, nullptr);
  }

  // addListener answers nullopt when it accepts the event. The wait afterwards makes sure that a
  // key posted next already meets the new subscription.
  void subscribe(const std::string& eventName) {
    ASSERT_EQ(bridge_->addListener("KestiKeyBoard", eventName), std::nullopt);
    settleQueue();
  }
  // Removal takes a count and no event names, so the module can't tell which event lost its
  // listener.
  void unsubscribe(int count) {
    bridge_->removeListeners("KestiKeyBoard", count);
    settleQueue();
  }
  // Runs an empty block and waits for it. On a queue that works in order, everything queued
  // earlier is done when this returns.
  void settleQueue() { keyboard_->methodQueue()->sync([] {}); }

  // Empties the record as it reads it, so each call reports only the events since the last one.
  std::vector<std::string> takeEventNames() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& event : events_) names.push_back(event.name);
    events_.clear();
    return names;
  }

  std::unique_ptr<host::Bridge> bridge_;
  KestiKeyBoard* keyboard_ = nullptr;
  std::mutex mutex_;
  std::vector<Event> events_;
};

TEST_F(KestiKeyBoardTest, KeyTableNamesAndEvents) {
  // The comparison is exact: a second module linked into this test program would make it fail.
  EXPECT_EQ(bridge_->moduleNames(), std::vector<std::string>{"KestiKeyBoard"});
  std::vector<std::string> eventNames;
  for (const auto& row : kRows) {
    EXPECT_EQ(row.accessor(), row.notificationName);
    EXPECT_EQ(KestiKeyBoard::notificationEventMap().at(row.notificationName), row.eventName);
    eventNames.push_back(row.eventName);
  }
  // Every row was found in the map above, so the matching size shows that the map has no entries
  // beyond the table.
  EXPECT_EQ(KestiKeyBoard::notificationEventMap().size(), 22u);
  EXPECT_EQ(keyboard_->supportedEvents(), eventNames);
}

TEST_F(KestiKeyBoardTest, EachNotificationIsForwardedAsItsOwnRowsEventWithNoBody) {
  // With all events subscribed, a key mapped to the wrong row would be sent under that row's name
  // and be noticed.
  for (const auto& row : kRows) subscribe(row.eventName);
  for (const auto& row : kRows) {
    postKey(row.notificationName);
    // Taken only after posting: the handler locks the same mutex, so posting while holding it
    // would deadlock. The event is looked for at once, which relies on post delivering before it
    // returns.
    std::lock_guard lock(mutex_);
    ASSERT_EQ(events_.size(), 1u) << row.notificationName;
    EXPECT_EQ(events_[0].module, "KestiKeyBoard");
    EXPECT_EQ(events_[0].name, row.eventName);
    EXPECT_TRUE(events_[0].body.is_null());
    events_.clear();
  }
}

TEST_F(KestiKeyBoardTest, OnlySubscribedEventsAreSent) {
  // Nothing is subscribed yet, so none of these keys may leave an event behind.
  for (const auto& row : kRows) postKey(row.notificationName);
  EXPECT_TRUE(takeEventNames().empty());

  subscribe("Up_Down");
  for (const auto& row : kRows) postKey(row.notificationName);
  EXPECT_EQ(takeEventNames(), std::vector<std::string>{"Up_Down"});
}

TEST_F(KestiKeyBoardTest, DoubleSubscriptionKeepsOneEntryAndEveryRepeatIsSent) {
  subscribe("Up_Down");
  subscribe("Up_Down");
  // The name is kept once although it was subscribed twice, and one key press gives one event, not
  // two.
  EXPECT_EQ(keyboard_->registedEvents(), std::vector<std::string>{"Up_Down"});
  postKey(KestiKeyBoard::up_Down_NotificationName());
  EXPECT_EQ(takeEventNames(), std::vector<std::string>{"Up_Down"});

  // A held key posts its down notification again and again: no debouncing.
  for (int repeat = 0; repeat < 3; ++repeat) postKey(KestiKeyBoard::up_Down_NotificationName());
  EXPECT_EQ(takeEventNames(), (std::vector<std::string>{"Up_Down", "Up_Down", "Up_Down"}));
}

TEST_F(KestiKeyBoardTest, NothingIsSentAfterObservingStoppedUntilANewSubscription) {
  subscribe("Shift_Down");
  subscribe("Shift_Up");
  // Listeners of one event gone while another remains: both names stay subscribed.
  unsubscribe(1);
  postKey(KestiKeyBoard::shift_Down_NotificationName());
  postKey(KestiKeyBoard::shift_Up_NotificationName());
  EXPECT_EQ(takeEventNames(), (std::vector<std::string>{"Shift_Down", "Shift_Up"}));

  // Two listeners were added and this removes the second. Only when the count reaches zero are all
  // names dropped.
  unsubscribe(1);
  EXPECT_TRUE(keyboard_->registedEvents().empty());
  postKey(KestiKeyBoard::shift_Down_NotificationName());
  postKey(KestiKeyBoard::shift_Up_NotificationName());
  EXPECT_TRUE(takeEventNames().empty());

  // Starts afresh: Shift_Down was subscribed earlier but must not come back along with Shift_Up.
  subscribe("Shift_Up");
  postKey(KestiKeyBoard::shift_Down_NotificationName());
  postKey(KestiKeyBoard::shift_Up_NotificationName());
  EXPECT_EQ(takeEventNames(), std::vector<std::string>{"Shift_Up"});
}

TEST_F(KestiKeyBoardTest, TheUserInfoNameDecidesAndForeignNamesAreIgnored) {
  for (const auto& row : kRows) subscribe(row.eventName);
  const std::string commandADown = KestiKeyBoard::command_A_Down_NotificationName();
  auto& center = NotificationCenter::defaultCenter();

  // The first four have the right notification name but user info that is absent, empty, not a
  // string or unknown. The fifth has valid user info under a notification name that isn't a key's.
  // None may send an event or throw.
  center.post({commandADown, nullptr, Value()});
  center.post({commandADown, nullptr, Value::object()});
  center.post({commandADown, nullptr, Value{{"name", 7}}});
  center.post({commandADown, nullptr, Value{{"name", "+[KestiKeyBoard other_NotificationName]"}}});
  center.post({"SomeOtherNotification", nullptr, Value{{"name", commandADown}}});
  EXPECT_TRUE(takeEventNames().empty());

  // The notification says A down and its user info says A up. The event is the one for up, so the
  // user info wins.
  center.post({commandADown, nullptr, Value{{"name", KestiKeyBoard::command_A_Up_NotificationName()}}});
  EXPECT_EQ(takeEventNames(), std::vector<std::string>{"Command+A_Up"});
}

TEST_F(KestiKeyBoardTest, TeardownRemovesTheObservations) {
  subscribe("ESC_Down");
  // Destroys the module too, so keyboard_ dangles from here on and the queue can't be settled any
  // more. The event record belongs to the fixture and can still be read.
  bridge_.reset();
  // Would reach a destroyed module if an observation were left behind.
  postKey(KestiKeyBoard::esc_Down_NotificationName());
  EXPECT_TRUE(takeEventNames().empty());
}

TEST_F(KestiKeyBoardTest, SubscriptionsChangeOnTheQueueWhileKeysArriveOnTheMainThread) {
  std::atomic<bool> done{false};
  std::thread subscriber([&] {
    // Each round adds two listeners and removes two, so the count is back at zero after every
    // round and no name may remain at the end.
    for (int round = 0; round < 200; ++round) {
      bridge_->addListener("KestiKeyBoard", "Return_Down");
      bridge_->addListener("KestiKeyBoard", "Return_Up");
      bridge_->removeListeners("KestiKeyBoard", 2);
    }
    settleQueue();
    done = true;
  });
  // Posts until the other thread is done, with an upper limit so that the loop ends in any case.
  for (int posted = 0; posted < 100000 && !done; ++posted) {
    postKey(KestiKeyBoard::return_Down_NotificationName());
    postKey(KestiKeyBoard::return_Up_NotificationName());
  }
  subscriber.join();
  settleQueue();
  EXPECT_TRUE(keyboard_->registedEvents().empty());
  // How many events got through depends on timing, so they are thrown away uncounted.
  takeEventNames();

  // After all the changes, a plain subscription must still work and send exactly one event.
  subscribe("Return_Down");
  postKey(KestiKeyBoard::return_Down_NotificationName());
  EXPECT_EQ(takeEventNames(), std::vector<std::string>{"Return_Down"});
}

}  // namespace
}  // namespace corvanto::keyboard
