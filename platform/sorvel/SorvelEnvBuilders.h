/*
 * Declares the concrete builders behind the abstract SDK interface and the helper that turns their
 * C string arguments into text. The application id, and for an instance its name, are fixed by the
 * constructor; the other settings stay empty until their setter runs. The fields are public, so
 * code that knows the concrete type can read them directly.
 */
#pragma once

#include "Sorvel.h"

#include <cstdint>
#include <string>

namespace sorvel {

class SorvelGlobalEnvBuilder final : public SorvelGlobalEnvBuilderBase {
 public:
  explicit SorvelGlobalEnvBuilder(std::int64_t appId) : appId(appId) {}
  SorvelGlobalEnvBuilderBase* SetHost(const char* value) override;
  SorvelGlobalEnvBuilderBase* SetRootPathName(const char* value) override;
  SorvelGlobalEnvBuilderBase* SetDid(const char* value) override;
  SorvelGlobalEnvBuilderBase* SetUid(const char* value) override;
  SorvelGlobalEnvBuilderBase* SetAppVersion(const char* value) override;

  std::int64_t appId;
  std::string host;
  std::string rootPathName;
  std::string did;
  std::string uid;
  std::string appVersion;
};

class SorvelEnvBuilder final : public SorvelEnvBuilderBase {
 public:
  SorvelEnvBuilder(std::int64_t appId, std::string instanceName) : appId(appId), instanceName(std::move(instanceName)) {}
  SorvelEnvBuilderBase* SetProcessName(const char* value) override;
  SorvelEnvBuilderBase* SetPid(const char* value) override;

  std::int64_t appId;
  std::string instanceName;
  std::string processName;
  std::string pid;
};

// Null stands for the empty text, as the SDK takes C strings from its callers.
inline std::string text(const char* value) { return value != nullptr ? value : ""; }

}  // namespace sorvel
