#pragma once

#include "Method.h"

#include "platform/dispatch/Queue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvanto::host {

class Bridge;

// A native module: one instance per bridge, made when the bridge is made.
class Module {
 public:
  Module() = default;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  virtual ~Module() = default;

  // The name the script uses; empty means the class name it registered with.
  virtual std::string moduleName() const { return ""; }
  // The queue the asynchronous methods run on; the host's own one when the module has none.
  virtual std::shared_ptr<dispatch::Queue> methodQueue() const { return assignedQueue_; }
  // The module's constants, read by the script as its entries; absent when it has none.
  virtual std::optional<Value> constantsToExport() { return std::nullopt; }
  virtual std::vector<Method> methods() { return {}; }

 private:
  friend class Bridge;
  std::shared_ptr<dispatch::Queue> assignedQueue_;
};

}  // namespace corvanto::host
