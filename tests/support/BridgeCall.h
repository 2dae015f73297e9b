/*
 * Makes the bridge's callback style usable in straight-line tests: one function blocks until the
 * call has settled, and two more unpack the settlement as a value or a rejection, throwing with
 * the other side's content when it went the other way.
 */
#pragma once

#include "modules/host/Bridge.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

namespace corvanto::testing {

// Calls an asynchronous module method through the bridge and waits for its settlement.
// Throws when the bridge refuses the call or nothing settles in time, so a test fails loudly.
inline host::Settlement callAndWait(host::Bridge& bridge, const std::string& module,
                                    const std::string& method, host::Arguments arguments = {},
                                    std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  struct Waiter {
    std::mutex mutex;
    std::condition_variable settledSignal;
    std::optional<host::Settlement> settlement;
  };
  // Shared with the callback, so a settlement that arrives after the timeout still finds a live
  // mutex to lock.
  auto waiter = std::make_shared<Waiter>();
  const auto refusal = bridge.invokeAsync(module, method, std::move(arguments), [waiter](host::Settlement s) {
    std::lock_guard lock(waiter->mutex);
    // The first settlement wins; later ones are ignored.
    if (!waiter->settlement) waiter->settlement = std::move(s);
    waiter->settledSignal.notify_all();
  });
  if (refusal) throw std::runtime_error("refused: " + *refusal);
  std::unique_lock lock(waiter->mutex);
  // The predicate also covers a settlement that came before the wait began, whose notification
  // nobody heard.
  if (!waiter->settledSignal.wait_for(lock, timeout, [&] { return waiter->settlement.has_value(); })) {
    throw std::runtime_error(module + "." + method + " did not settle in time");
  }
  return *waiter->settlement;
}

// The reference points into the settlement passed in, so keep that alive for as long as the value
// is used.
inline const host::Value& resolvedValue(const host::Settlement& settlement) {
  if (const auto* value = std::get_if<host::Value>(&settlement)) return *value;
  throw std::runtime_error("rejected with " + std::get<host::Rejection>(settlement).code);
}

inline const host::Rejection& rejection(const host::Settlement& settlement) {
  if (const auto* rejected = std::get_if<host::Rejection>(&settlement)) return *rejected;
  throw std::runtime_error("resolved with " + std::get<host::Value>(settlement).dump());
}

}  // namespace corvanto::testing
