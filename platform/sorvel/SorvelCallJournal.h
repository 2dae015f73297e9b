#pragma once

#include <string>
#include <vector>

namespace sorvel {

// One call into the SDK: the operation's name and its arguments as text.
struct SorvelCall {
  std::string operation;
  std::vector<std::string> arguments;
  bool operator==(const SorvelCall&) const = default;
};

// Every call made into the SDK in this process, in order, so that a host can see what it did.
std::vector<SorvelCall> RecordedSorvelCalls();
void ClearRecordedSorvelCalls();

// Used by the SDK's entry points.
void RecordSorvelCall(std::string operation, std::vector<std::string> arguments = {});

}  // namespace sorvel
