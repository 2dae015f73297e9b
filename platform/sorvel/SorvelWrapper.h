#pragma once

#include "Sorvel.h"
#include "SorvelEnvBuilders.h"

#include <fstream>
#include <mutex>
#include <string>

namespace sorvel {

// The SDK instance. What it keeps stays in its folders: the log file of InitAlog and the
// crash folder of InitCrashServer. The environments, reports, uploads and cloud messages
// exist to reach a server; here they are recorded in the call journal and send nothing.
class SorvelWrapper final : public SorvelWrapperBase {
 public:
  SorvelWrapper() = default;
  ~SorvelWrapper() override;

  void InitGlobalEnv(SorvelGlobalEnvBuilderBase*& builder) override;
  void InitInstanceEnv(SorvelEnvBuilderBase*& builder) override;
  void Upload() override;
  void LaunchReport() override;
  void InitCrashServer(const char* crashDirectory) override;
  void InitAlog(const char* logDirectory, const char* instanceName) override;
  void WriteAlog(const char* tag, const char* message) override;
  void WriteAlog(ALOG_LEVEL level, const char* tag, const char* message) override;
  void UploadAlogIfCrashed() override;
  void OpenCloudMessage(long intervalMilliseconds) override;

 private:
  void appendLine(ALOG_LEVEL level, const std::string& tag, const std::string& message);

  std::mutex mutex_;
  std::string crashDirectory_;
  std::ofstream alog_;
};

}  // namespace sorvel
