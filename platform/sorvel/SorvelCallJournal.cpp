/*
 * Keeps one process-wide list of calls behind a mutex. Recording does nothing until a clear has
 * switched keeping on, and reading returns a copy, so later calls do not change what a reader
 * holds.
 */
#include "SorvelCallJournal.h"

#include <mutex>

namespace sorvel {

namespace {

struct Journal {
  std::mutex mutex;
  bool keeping = false;
  std::vector<SorvelCall> calls;
};

Journal& journal() {
  static Journal instance;
  return instance;
}

}  // namespace

std::vector<SorvelCall> RecordedSorvelCalls() {
  std::lock_guard lock(journal().mutex);
  return journal().calls;
}

void ClearRecordedSorvelCalls() {
  std::lock_guard lock(journal().mutex);
  journal().calls.clear();
  journal().keeping = true;
}

void RecordSorvelCall(std::string operation, std::vector<std::string> arguments) {
  std::lock_guard lock(journal().mutex);
  if (journal().keeping) journal().calls.push_back({std::move(operation), std::move(arguments)});
}

}  // namespace sorvel
