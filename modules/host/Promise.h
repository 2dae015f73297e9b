#pragma once

#include "Rejection.h"

#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace corvanto::host {

using foundation::Value;

// What an asynchronous method settles with: a value or a rejection.
using Settlement = std::variant<Value, Rejection>;

// The resolve and reject callbacks of one asynchronous call. Copies share one promise; the
// first settlement wins, from whichever thread, and later ones are dropped.
class Promise {
 public:
  explicit Promise(std::function<void(Settlement)> settle);

  void resolve(Value value) const;
  void reject(Rejection rejection) const;
  void reject(std::string code, std::optional<std::string> message,
              std::optional<foundation::Error> error) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace corvanto::host
