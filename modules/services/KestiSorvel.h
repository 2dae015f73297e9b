#pragma once

#include "modules/host/Module.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/sorvel/Sorvel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace corvanto::services {

inline constexpr const char* kKestiSorvelErrorDomain = "com.kesti.corvanto.sorvel";

// Starts the Sorvel SDK for the script and writes its log lines into it.
class KestiSorvel : public host::Module {
 public:
  static constexpr const char* kMainlandReportHost = "https://alog.sorvel.cn";
  static constexpr const char* kOverseasReportHost = "https://alog.sorvel-global.com";

  KestiSorvel();
  ~KestiSorvel() override;

  std::shared_ptr<dispatch::Queue> methodQueue() const override { return methodNnvokedQueue; }
  std::vector<host::Method> methods() override;

  // The SDK's start sequence: 0 when it runs, -1 when no wrapper could be made.
  int initSorivelWithAppId(std::int32_t appId, bool isOverseas, const char* deviceID, const char* uuid,
                           const char* appVersion, const char* osVersion, const char* instanceName);

  const std::string& storageDirectory() const { return sorvelDirect; }

 private:
  void initSorivel(const host::Arguments& arguments, const host::Promise& promise);
  void writeALog(const host::Arguments& arguments, const host::Promise& promise);

  sorvel::SorvelWrapperBase* sorvel_wrapper = nullptr;
  // methodNnvokedQueue keeps the spelling the module family has always used.
  std::shared_ptr<dispatch::SerialQueue> methodNnvokedQueue;
  std::string sorvelDirect;
};

}  // namespace corvanto::services
