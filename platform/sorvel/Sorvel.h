#pragma once

// The Sorvel logging and crash-report SDK, as the application links it. This build is the
// local stand-in: it keeps its log and crash folders on disk and never sends anything anywhere.

#include <cstdint>

namespace sorvel {

enum ALOG_LEVEL : int {
  ALOG_LEVEL_VERBOSE = 0,
  ALOG_LEVEL_DEBUG = 1,
  ALOG_LEVEL_INFO = 2,
  ALOG_LEVEL_WARN = 3,
  ALOG_LEVEL_ERROR = 4,
  ALOG_LEVEL_FATAL = 5,
};

// Process-wide settings: report host, root folder, device, user and application version.
class SorvelGlobalEnvBuilderBase {
 public:
  virtual ~SorvelGlobalEnvBuilderBase() = default;
  virtual SorvelGlobalEnvBuilderBase* SetHost(const char* host) = 0;
  virtual SorvelGlobalEnvBuilderBase* SetRootPathName(const char* rootPathName) = 0;
  virtual SorvelGlobalEnvBuilderBase* SetDid(const char* did) = 0;
  virtual SorvelGlobalEnvBuilderBase* SetUid(const char* uid) = 0;
  virtual SorvelGlobalEnvBuilderBase* SetAppVersion(const char* appVersion) = 0;
};

// Settings of one SDK instance: the process it runs in.
class SorvelEnvBuilderBase {
 public:
  virtual ~SorvelEnvBuilderBase() = default;
  virtual SorvelEnvBuilderBase* SetProcessName(const char* processName) = 0;
  virtual SorvelEnvBuilderBase* SetPid(const char* pid) = 0;
};

class SorvelWrapperBase {
 public:
  virtual ~SorvelWrapperBase() = default;
  virtual void InitGlobalEnv(SorvelGlobalEnvBuilderBase*& builder) = 0;
  virtual void InitInstanceEnv(SorvelEnvBuilderBase*& builder) = 0;
  virtual void Upload() = 0;
  virtual void LaunchReport() = 0;
  virtual void InitCrashServer(const char* crashDirectory) = 0;
  virtual void InitAlog(const char* logDirectory, const char* instanceName) = 0;
  // At ALOG_LEVEL_INFO.
  virtual void WriteAlog(const char* tag, const char* message) = 0;
  virtual void WriteAlog(ALOG_LEVEL level, const char* tag, const char* message) = 0;
  virtual void UploadAlogIfCrashed() = 0;
  virtual void OpenCloudMessage(long intervalMilliseconds) = 0;
};

// One wrapper per process: null while another one exists.
SorvelWrapperBase* CreateSorvelWrapper();
void DestroySorvelWrapper(SorvelWrapperBase*& wrapper);

SorvelGlobalEnvBuilderBase* CreateSorvelGlobalEnvBuilder(std::int64_t appId);
void DestroySorvelGlobalEnvBuilder(SorvelGlobalEnvBuilderBase*& builder);

SorvelEnvBuilderBase* CreateSorvelEnvBuilder(std::int64_t appId, const char* instanceName);
void DestroySorvelEnvBuilder(SorvelEnvBuilderBase*& builder);

}  // namespace sorvel
