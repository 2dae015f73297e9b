/*
 * Implements the SDK wrapper with a call journal, a log file and a crash folder. Public operations
 * record themselves first; the ones that touch the folder or the log then take the wrapper's
 * mutex. Log text reaches the file through one line writer, which drops it until the log has been
 * opened. An atomic flag limits the process to one wrapper at a time.
 */
#include "SorvelWrapper.h"

#include "SorvelCallJournal.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace sorvel {

namespace {

// Claimed by CreateSorvelWrapper and released by the destructor, so a new wrapper can follow a
// destroyed one.
std::atomic<bool> wrapperExists{false};

const char* levelName(ALOG_LEVEL level) {
  switch (level) {
    case ALOG_LEVEL_VERBOSE: return "V";
    case ALOG_LEVEL_DEBUG: return "D";
    case ALOG_LEVEL_INFO: return "I";
    case ALOG_LEVEL_WARN: return "W";
    case ALOG_LEVEL_ERROR: return "E";
    case ALOG_LEVEL_FATAL: return "F";
  }
  // Reached for a number outside the enum; appendLine then writes the number itself, such as "9".
  return nullptr;
}

// One line per call: line breaks inside a field are written as \n and \r.
std::string oneLine(const std::string& field) {
  std::string escaped;
  for (const char c : field) {
    if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string localTimestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  ::localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char fraction[8];
  // Zero padding keeps the width fixed: 7 milliseconds give ".007", not ".7".
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(milliseconds));
  return std::string(text, length) + fraction;
}

// The instance name becomes a file name: it must not lead out of the log folder.
std::string logFileName(std::string instanceName) {
  // With slashes replaced, "../x" becomes ".._x.alog" and stays a single file name.
  for (char& c : instanceName) {
    if (c == '/') c = '_';
  }
  if (instanceName.empty() || instanceName == "." || instanceName == "..") instanceName = "sorvel";
  return instanceName + ".alog";
}

}  // namespace

SorvelWrapper::~SorvelWrapper() { wrapperExists = false; }

void SorvelWrapper::InitGlobalEnv(SorvelGlobalEnvBuilderBase*&) { RecordSorvelCall("InitGlobalEnv"); }

void SorvelWrapper::InitInstanceEnv(SorvelEnvBuilderBase*&) { RecordSorvelCall("InitInstanceEnv"); }

void SorvelWrapper::Upload() { RecordSorvelCall("Upload"); }

void SorvelWrapper::LaunchReport() { RecordSorvelCall("LaunchReport"); }

void SorvelWrapper::InitCrashServer(const char* crashDirectory) {
  RecordSorvelCall("InitCrashServer", {text(crashDirectory)});
  std::lock_guard lock(mutex_);
  crashDirectory_ = text(crashDirectory);
  std::error_code error;
  // The error_code form does not throw, and a failure to create the folder is ignored.
  std::filesystem::create_directories(crashDirectory_, error);
}

void SorvelWrapper::InitAlog(const char* logDirectory, const char* instanceName) {
  RecordSorvelCall("InitAlog", {text(logDirectory), text(instanceName)});
  std::lock_guard lock(mutex_);
  std::error_code error;
  std::filesystem::create_directories(text(logDirectory), error);
  // Closing a stream that was not open sets its fail bit, so the state is cleared before opening.
  // A second InitAlog switches files, and append mode keeps the lines already there.
  alog_.close();
  alog_.clear();
  alog_.open(std::filesystem::path(text(logDirectory)) / logFileName(text(instanceName)), std::ios::app);
}

void SorvelWrapper::WriteAlog(const char* tag, const char* message) {
  RecordSorvelCall("WriteAlog", {text(tag), text(message)});
  appendLine(ALOG_LEVEL_INFO, text(tag), text(message));
}

void SorvelWrapper::WriteAlog(ALOG_LEVEL level, const char* tag, const char* message) {
  RecordSorvelCall("WriteAlog", {std::to_string(static_cast<int>(level)), text(tag), text(message)});
  appendLine(level, text(tag), text(message));
}

void SorvelWrapper::appendLine(ALOG_LEVEL level, const std::string& tag, const std::string& message) {
  const char* name = levelName(level);
  const std::string levelText = name != nullptr ? name : std::to_string(static_cast<int>(level));
  std::lock_guard lock(mutex_);
  // Lines written before InitAlog have nowhere to go.
  if (!alog_.is_open()) return;
  // The time is taken under the lock, so concurrent writers are stamped in the order in which
  // their lines land.
  alog_ << localTimestamp() << ' ' << levelText << ' ' << oneLine(tag) << ' ' << oneLine(message) << '\n';
  // Flushing hands each line to the system at once, so it does not wait in the stream's buffer if
  // the process dies.
  alog_.flush();
}

void SorvelWrapper::UploadAlogIfCrashed() {
  RecordSorvelCall("UploadAlogIfCrashed");
  std::size_t reports = 0;
  std::string crashDirectory;
  {
    // The lock must end with this block: appendLine below takes the same mutex, which is not
    // recursive. The folder name is copied out for use after the release.
    std::lock_guard lock(mutex_);
    crashDirectory = crashDirectory_;
    std::error_code error;
    if (!crashDirectory_.empty()) {
      // A folder that cannot be opened yields an empty iteration and so no report count.
      for (const auto& entry : std::filesystem::directory_iterator(crashDirectory_, error)) {
        if (entry.is_regular_file(error)) ++reports;
      }
    }
  }
  // Nothing is uploaded: a crash is noted in the local log, where the reports stay.
  if (reports > 0) appendLine(ALOG_LEVEL_WARN, "Sorvel", std::to_string(reports) + " crash report(s) kept in " + crashDirectory);
}

void SorvelWrapper::OpenCloudMessage(long intervalMilliseconds) {
  RecordSorvelCall("OpenCloudMessage", {std::to_string(intervalMilliseconds)});
}

SorvelWrapperBase* CreateSorvelWrapper() {
  RecordSorvelCall("CreateSorvelWrapper");
  bool expected = false;
  // Test and claim are one atomic step, so of two simultaneous callers only one gets a wrapper.
  // The refused call is recorded too.
  if (!wrapperExists.compare_exchange_strong(expected, true)) return nullptr;
  return new SorvelWrapper();
}

void DestroySorvelWrapper(SorvelWrapperBase*& wrapper) {
  RecordSorvelCall("DestroySorvelWrapper");
  // Deleting null, as after a refused creation, runs no destructor and leaves the existing
  // wrapper's claim in place.
  delete wrapper;
  wrapper = nullptr;
}

}  // namespace sorvel
