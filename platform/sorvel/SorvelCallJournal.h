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

// The calls made into the SDK since the journal was last cleared, in order, so that a test can
// see what the host did. Until the first clear nothing is kept: a long run of the application,
// which never reads the journal, does not grow one.
std::vector<SorvelCall> RecordedSorvelCalls();
// Empties the journal and keeps it from then on.
void ClearRecordedSorvelCalls();

// Used by the SDK's entry points.
void RecordSorvelCall(std::string operation, std::vector<std::string> arguments = {});

}  // namespace sorvel
