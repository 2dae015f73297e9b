/*
 * Starts the Sorvel SDK on the script's request and writes the script's log lines through it.
 * sorvel_wrapper is the shared state: null means not started, initSorivel fills it, writeALog
 * needs it, and the destructor gives it back to the SDK. No lock guards it, so the two methods
 * must not run at the same time. The SDK's crash data and logs go below sorvelDirect, which the
 * constructor sets.
 */
#include "KestiSorvel.h"

#include "modules/host/ModuleRegistry.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

#include <unistd.h>


namespace corvanto::services {

KestiSorvel::KestiSorvel()
    : methodNnvokedQueue(dispatch::makeSerialQueue("com.kesti.corvanto.KestiSorvel")),
      sorvelDirect(foundation::createStorageDirectoryPath("defaultUser/Sorvel")) {}

KestiSorvel::~KestiSorvel() {
  if (sorvel_wrapper != nullptr) sorvel::DestroySorvelWrapper(sorvel_wrapper);
}

std::vector<host::Method> KestiSorvel::methods() {
  using host::ArgumentKind;
  // The bodies read their arguments by index, so the order here must match arguments[0] to
  // arguments[6] in initSorivel and arguments[0] to arguments[2] in writeALog.
  return {
      host::asyncMethod("initSorivel",
                        {{"appId", ArgumentKind::Number, true},
                         {"isOverseas", ArgumentKind::Number, true},
                         {"deviceID", ArgumentKind::String, true},
                         {"uuid", ArgumentKind::String, true},
                         {"appVersion", ArgumentKind::String, true},
                         {"osVersion", ArgumentKind::String, true},
                         {"instanceName", ArgumentKind::String, true}},
                        [this](const host::Arguments& arguments, host::Promise promise) {
                          initSorivel(arguments, promise);
                        }),
      host::asyncMethod("writeALog",
                        {{"level", ArgumentKind::Number, true},
                         {"tag", ArgumentKind::String, true},
                         {"message", ArgumentKind::String, true}},
                        [this](const host::Arguments& arguments, host::Promise promise) {
                          writeALog(arguments, promise);
                        }),
  };
}

void KestiSorvel::initSorivel(const host::Arguments& arguments, const host::Promise& promise) {
  // Once started the SDK stays as it is, whatever a later call asks for.
  if (sorvel_wrapper != nullptr) {
    promise.resolve(true);
    return;
  }
  const std::int32_t appId = foundation::intValue(arguments[0]);
  // The flag arrives as a number, and only 1 selects the overseas host.
  const bool isOverseas = foundation::intValue(arguments[1]) == 1;
  // These are references into arguments, not copies, so the c_str() pointers below stay valid for
  // the whole call.
  const auto& deviceID = arguments[2].get_ref<const std::string&>();
  const auto& uuid = arguments[3].get_ref<const std::string&>();
  const auto& appVersion = arguments[4].get_ref<const std::string&>();
  const auto& osVersion = arguments[5].get_ref<const std::string&>();
  const auto& instanceName = arguments[6].get_ref<const std::string&>();
  const int result = initSorivelWithAppId(appId, isOverseas, deviceID.c_str(), uuid.c_str(), appVersion.c_str(),
                                          osVersion.c_str(), instanceName.c_str());
  // A failed start resolves with false; it does not reject.
  promise.resolve(result == 0);
}

int KestiSorvel::initSorivelWithAppId(std::int32_t appId, bool isOverseas, const char* deviceID, const char* uuid,
                                      const char* appVersion, const char*, const char* instanceName) {
  sorvel_wrapper = sorvel::CreateSorvelWrapper();
  // The pointer stays null, so a later initSorivel tries again.
  if (sorvel_wrapper == nullptr) return -1;

  sorvel::SorvelGlobalEnvBuilderBase* globalBuilder = sorvel::CreateSorvelGlobalEnvBuilder(appId);
  globalBuilder->SetHost(isOverseas ? kOverseasReportHost : kMainlandReportHost)
      ->SetRootPathName(sorvelDirect.c_str())
      ->SetDid(deviceID)
      ->SetUid(uuid)
      ->SetAppVersion(appVersion);
  // The builder must live until the wrapper has taken its settings, and is destroyed straight
  // after; the instance builder below follows the same pattern.
  sorvel_wrapper->InitGlobalEnv(globalBuilder);
  sorvel::DestroySorvelGlobalEnvBuilder(globalBuilder);

  sorvel::SorvelEnvBuilderBase* instanceBuilder = sorvel::CreateSorvelEnvBuilder(appId, instanceName);
  // A named string, because SetPid gets a bare pointer: a temporary would be gone before
  // InitInstanceEnv runs.
  const std::string pid = std::to_string(::getpid());
  instanceBuilder->SetProcessName("main")->SetPid(pid.c_str());
  sorvel_wrapper->InitInstanceEnv(instanceBuilder);
  sorvel_wrapper->Upload();
  sorvel_wrapper->LaunchReport();
  sorvel::DestroySorvelEnvBuilder(instanceBuilder);

  sorvel_wrapper->InitCrashServer((sorvelDirect + "/crash/").c_str());
  sorvel_wrapper->InitAlog((sorvelDirect + "/log/").c_str(), instanceName);
  // Comes after InitAlog, which names the log's folder and instance.
  sorvel_wrapper->WriteAlog("Init", "Sorvel Init Over");
  sorvel_wrapper->UploadAlogIfCrashed();
  sorvel_wrapper->OpenCloudMessage(30000);
  return 0;
}

void KestiSorvel::writeALog(const host::Arguments& arguments, const host::Promise& promise) {
  if (sorvel_wrapper == nullptr) {
    promise.reject(host::makeRejection(kKestiSorvelErrorDomain, -1, "should invokde initSorivel first"));
    return;
  }
  // The script's number is taken directly as the SDK's level, so the script has to use the SDK's
  // numbering.
  const auto level = static_cast<sorvel::ALOG_LEVEL>(foundation::intValue(arguments[0]));
  sorvel_wrapper->WriteAlog(level, arguments[1].get_ref<const std::string&>().c_str(),
                            arguments[2].get_ref<const std::string&>().c_str());
  promise.resolve(nullptr);
}

CORVANTO_EXPORT_MODULE(KestiSorvel);

}  // namespace corvanto::services
