/*
 * Tests the Bridge contract with two modules defined here: ContractProbe, whose methods settle in
 * different ways, and EmitterProbe, which sends events. The export macro registers both, so each
 * Bridge built in these tests makes its own instances and destroys them when it goes. Calls run on
 * a queue of the module and report back through a settlement callback; callAndWait hides that wait
 * where a test needs only the outcome. What has to outlive a module instance is kept in the
 * atomics at the top.
 */
#include "modules/host/Bridge.h"
#include "modules/host/ModuleRegistry.h"

#include "tests/support/BridgeCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace corvanto::host {
namespace {

using namespace std::chrono_literals;
using testing::callAndWait;
using testing::rejection;
using testing::resolvedValue;

// Keeps growing from test to test, since each Bridge makes another probe. Tests compare it with a
// value read beforehand, never with a fixed number.
std::atomic<int> probeInstances{0};
// Written by the destructor of each ContractProbe, so it is meaningful only after the test has
// reset it and then destroyed its own bridge.
std::atomic<bool> slowCallFinishedBeforeTeardown{false};
std::atomic<bool> slowCallFinished{false};

// Overrides neither the module name nor the queue, so the host has to supply both: the class name
// and a queue of its own.
class ContractProbe : public Module {
 public:
  ContractProbe() { ++probeInstances; }
  // Records whether the slow call was done at the moment the module was destroyed. The flag alone
  // would not show the order of the two.
  ~ContractProbe() override { slowCallFinishedBeforeTeardown = slowCallFinished.load(); }

  std::optional<Value> constantsToExport() override { return Value{{"answer", 42}, {"nested", {{"k", "v"}}}}; }

  std::vector<Method> methods() override {
    return {
        asyncMethod("echo", {{"value", ArgumentKind::Object, true}},
                    [](const Arguments& a, Promise p) { p.resolve(a[0]); }),
        asyncMethod("fail", {},
                    [](const Arguments&, Promise p) {
                      // The first settlement wins. The resolve that follows must be ignored, and
                      // the caller must see just the rejection.
                      p.reject(host::makeRejection("com.kesti.corvanto.probe", -7, "it failed"));
                      p.resolve("too late");
                    }),
        asyncMethod("settleLater", {},
                    [](const Arguments&, Promise p) {
                      // The method returns at once and a copy of the promise settles it from
                      // another thread, which shows that a call may outlive the method that began
                      // it.
                      std::thread([p] {
                        std::this_thread::sleep_for(10ms);
                        p.resolve(nullptr);
                      }).detach();
                    }),
        asyncMethod("threadOfCall", {},
                    [this](const Arguments&, Promise p) {
                      std::lock_guard lock(mutex_);
                      callThreads_.push_back(std::this_thread::get_id());
                      p.resolve(true);
                    }),
        asyncMethod("slow", {},
                    [](const Arguments&, Promise p) {
                      // Long enough for the teardown test to start destroying its bridge while
                      // this call is still running or queued.
                      std::this_thread::sleep_for(100ms);
                      slowCallFinished = true;
                      p.resolve(nullptr);
                    }),
        syncMethod("add", {{"a", ArgumentKind::Number, true}, {"b", ArgumentKind::Number, true}},
                   [](const Arguments& a) { return Value(a[0].get<double>() + a[1].get<double>()); }),
    };
  }

  std::vector<std::thread::id> callThreads() {
    std::lock_guard lock(mutex_);
    return callThreads_;
  }

 private:
  // Guards callThreads_, which is filled on the module's queue and read from the test's thread.
  std::mutex mutex_;
  std::vector<std::thread::id> callThreads_;
};
CORVANTO_EXPORT_MODULE(ContractProbe);

// Goes by a name other than its class name, so a lookup under "EmitterProbe" must find nothing.
class EmitterProbe : public EventEmitter {
 public:
  std::string moduleName() const override { return "Renamed"; }
  std::vector<std::string> supportedEvents() const override { return {"Tick", "Tock"}; }
  void startObserving() override { ++starts; }
  void stopObserving() override { ++stops; }
  std::vector<Method> methods() override {
    return {asyncMethod("emit", {{"name", ArgumentKind::String, true}, {"body", ArgumentKind::Object, false}},
                        [this](const Arguments& a, Promise p) {
                          sendEventWithName(a[0].get<std::string>(), a[1]);
                          p.resolve(nullptr);
                        })};
  }
  // Count the changes between nobody listening and someone listening, not the listeners
  // themselves. They are atomic because the test reads them from its own thread.
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};
};
CORVANTO_EXPORT_MODULE(EmitterProbe);

TEST(Bridge, MakesEveryRegisteredModuleOnceUnderItsScriptName) {
  const int before = probeInstances;
  Bridge bridge;
  EXPECT_EQ(probeInstances, before + 1);
  const auto names = bridge.moduleNames();
  EXPECT_NE(std::find(names.begin(), names.end(), "ContractProbe"), names.end()) << "empty name: class name";
  EXPECT_NE(std::find(names.begin(), names.end(), "Renamed"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "EmitterProbe"), names.end());
  EXPECT_EQ(bridge.constantsOf("ContractProbe"), (Value{{"answer", 42}, {"nested", {{"k", "v"}}}}));
  // A module that does not override constantsToExport yields no value at all, as opposed to an
  // empty object.
  EXPECT_FALSE(bridge.constantsOf("Renamed").has_value());
}

TEST(Bridge, AsynchronousMethodsSettleOnceThroughTheBridge) {
  Bridge bridge;
  const Value record = Value::parse(R"({"items":[{"videopath":"1.mp4"}]})");
  EXPECT_EQ(resolvedValue(callAndWait(bridge, "ContractProbe", "echo", {record})), record);
  const auto failed = rejection(callAndWait(bridge, "ContractProbe", "fail"));
  EXPECT_EQ(failed, host::makeRejection("com.kesti.corvanto.probe", -7, "it failed"));
  EXPECT_TRUE(resolvedValue(callAndWait(bridge, "ContractProbe", "settleLater")).is_null());
}

TEST(Bridge, AsynchronousMethodsRunOneAtATimeOnTheHostsQueueForTheModule) {
  Bridge bridge;
  // callAndWait returns only after the settlement, so the three entries are complete before they
  // are read below.
  for (int i = 0; i < 3; ++i) callAndWait(bridge, "ContractProbe", "threadOfCall");
  auto* probe = dynamic_cast<ContractProbe*>(bridge.moduleNamed("ContractProbe"));
  ASSERT_NE(probe, nullptr);
  ASSERT_NE(probe->methodQueue(), nullptr) << "the host gives a module without a queue one of its own";
  const auto threads = probe->callThreads();
  ASSERT_EQ(threads.size(), 3u);
  EXPECT_EQ(threads[0], threads[1]);
  EXPECT_EQ(threads[1], threads[2]);
  // The method must not run inside the caller's own thread.
  EXPECT_NE(threads[0], std::this_thread::get_id());
}

TEST(Bridge, RefusesCallsThatDoNotFitBeforeAnythingRuns) {
  Bridge bridge;
  // invokeAsync returns a value when it refuses a call and nothing when it accepts it. The
  // refusals here are, in turn, a wrong kind, a missing argument, an unknown method, a synchronous
  // method and an unknown module.
  std::atomic<bool> settled{false};
  const auto note = [&](Settlement) { settled = true; };
  EXPECT_TRUE(bridge.invokeAsync("ContractProbe", "echo", {Value("not an object")}, note).has_value());
  EXPECT_TRUE(bridge.invokeAsync("ContractProbe", "echo", {}, note).has_value());
  EXPECT_TRUE(bridge.invokeAsync("ContractProbe", "missing", {}, note).has_value());
  EXPECT_TRUE(bridge.invokeAsync("ContractProbe", "add", {1, 2}, note).has_value()) << "add is synchronous";
  EXPECT_TRUE(bridge.invokeAsync("Nobody", "echo", {}, note).has_value());
  // A callback that must not come can only be observed by waiting a while. Without the pause, a
  // call queued by mistake could still be pending at the check.
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(settled);
}

// A script's arguments come as JSON text: their kinds are checked at once, the text is parsed on
// the module's queue.
TEST(Bridge, ArgumentsAsTextAreCheckedByKindAndParsedOnTheQueue) {
  Bridge bridge;
  std::atomic<bool> settled{false};
  const auto note = [&](Settlement) { settled = true; };
  // The argument is a string that merely contains a brace, so the check must go by the JSON kind
  // and not by the first brace it meets.
  EXPECT_TRUE(bridge.invokeAsyncWithJson("ContractProbe", "echo", R"(["{not an object}"])", note).has_value());
  EXPECT_TRUE(bridge.invokeAsyncWithJson("ContractProbe", "echo", "[]", note).has_value());
  EXPECT_FALSE(settled);

  std::mutex mutex;
  std::condition_variable signal;
  std::optional<Settlement> settlement;
  ASSERT_FALSE(bridge.invokeAsyncWithJson("ContractProbe", "echo", R"([{"items":[1,"two",{"three":3}]}])",
                                  [&](Settlement s) {
                                    std::lock_guard lock(mutex);
                                    settlement = std::move(s);
                                    // Notified while the mutex is held, so the waiting test cannot
                                    // move on and destroy the condition variable while the
                                    // callback is still using it.
                                    signal.notify_all();
                                  }).has_value());
  std::unique_lock lock(mutex);
  // The predicate covers a settlement that arrives before the wait begins. The time limit turns a
  // lost callback into a failure instead of a hang.
  ASSERT_TRUE(signal.wait_for(lock, 30s, [&] { return settlement.has_value(); }));
  EXPECT_EQ(resolvedValue(*settlement), Value::parse(R"({"items":[1,"two",{"three":3}]})"));
}

TEST(Bridge, SynchronousMethodsAnswerDirectly) {
  Bridge bridge;
  // invokeSync returns either the method's value or a text that says why the call was refused.
  // Numbers are added as doubles: 2 + 0.5 = 2.5.
  EXPECT_EQ(std::get<Value>(bridge.invokeSync("ContractProbe", "add", {2, 0.5})), Value(2.5));
  const auto refused = bridge.invokeSync("ContractProbe", "add", {2, "x"});
  ASSERT_TRUE(std::holds_alternative<std::string>(refused));
  // Arguments are counted from 0, so the second one, b, appears as argument 1.
  EXPECT_NE(std::get<std::string>(refused).find("argument 1 (b)"), std::string::npos);
  EXPECT_TRUE(std::holds_alternative<std::string>(bridge.invokeSync("ContractProbe", "echo", {Value::object()})));
}

TEST(Bridge, EventsReachTheHandlerOnlyWhileSomeoneListens) {
  Bridge bridge;
  std::mutex mutex;
  std::vector<std::pair<std::string, Value>> events;
  bridge.setEventHandler([&](const std::string& module, const std::string& event, const Value& body) {
    std::lock_guard lock(mutex);
    events.emplace_back(module + "." + event, body);
  });
  auto* emitter = dynamic_cast<EmitterProbe*>(bridge.moduleNamed("Renamed"));
  ASSERT_NE(emitter, nullptr);

  // Of the five emits in this test, two arrive: Tick and Tock while both are listened to. This
  // first one has no listener, "Unsupported" is not in supportedEvents, and the last comes after
  // the listeners are removed.
  callAndWait(bridge, "Renamed", "emit", {"Tick", nullptr});
  EXPECT_TRUE(bridge.addListener("Renamed", "Unknown").has_value());
  EXPECT_TRUE(bridge.addListener("ContractProbe", "Tick").has_value()) << "not an event emitter";
  ASSERT_FALSE(bridge.addListener("Renamed", "Tick").has_value());
  ASSERT_FALSE(bridge.addListener("Renamed", "Tock").has_value());
  callAndWait(bridge, "Renamed", "emit", {"Tick", nullptr});
  callAndWait(bridge, "Renamed", "emit", {"Tock", {{"n", 1}}});
  callAndWait(bridge, "Renamed", "emit", {"Unsupported", nullptr});
  // The second listener must not start observing again; only the step from none to one does.
  EXPECT_EQ(emitter->starts, 1);

  // Takes away both listeners added above in one call. The count falls to zero, which stops
  // observing once.
  bridge.removeListeners("Renamed", 2);
  callAndWait(bridge, "Renamed", "emit", {"Tick", nullptr});
  EXPECT_EQ(emitter->stops, 1);

  std::lock_guard lock(mutex);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, "Renamed.Tick");
  EXPECT_TRUE(events[0].second.is_null());
  EXPECT_EQ(events[1].first, "Renamed.Tock");
  EXPECT_EQ(events[1].second, (Value{{"n", 1}}));
}

TEST(Bridge, TeardownLetsQueuedCallsFinishBeforeModulesGo) {
  // Both flags need a reset, because probes of earlier tests have written to them as well.
  slowCallFinished = false;
  slowCallFinishedBeforeTeardown = false;
  {
    Bridge bridge;
    ASSERT_FALSE(bridge.invokeAsync("ContractProbe", "slow", {}, [](Settlement) {}).has_value());
  }
  // The invoke above returns at once, so the bridge leaves its scope with the call unfinished. The
  // flag is true only if the destructor waited for the call before it destroyed the module.
  EXPECT_TRUE(slowCallFinishedBeforeTeardown);
}

}  // namespace
}  // namespace corvanto::host
