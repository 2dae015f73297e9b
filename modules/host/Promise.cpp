/*
 * Settles a call at most once, however many copies of the promise exist and whichever threads they
 * are on, through one shared state.
 */
#include "Promise.h"

#include <atomic>

namespace corvanto::host {

struct Promise::State {
  std::atomic<bool> settled{false};
  std::function<void(Settlement)> settle;

  void settleOnce(Settlement settlement) {
    // The exchange returns the old value, so exactly one caller sees false and goes on to touch
    // the callback.
    if (settled.exchange(true)) return;
    // Moved to a local, so what it captures need not live as long as the promise's copies.
    auto callback = std::move(settle);
    callback(std::move(settlement));
  }
};

Promise::Promise(std::function<void(Settlement)> settle) : state_(std::make_shared<State>()) {
  state_->settle = std::move(settle);
}

void Promise::resolve(Value value) const { state_->settleOnce(std::move(value)); }

void Promise::reject(Rejection rejection) const { state_->settleOnce(std::move(rejection)); }

void Promise::reject(std::string code, std::optional<std::string> message,
                     std::optional<foundation::Error> error) const {
  reject(Rejection{std::move(code), std::move(message), std::move(error)});
}

}  // namespace corvanto::host
