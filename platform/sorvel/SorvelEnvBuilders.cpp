/*
 * Implements the two settings builders and the functions that create and destroy them. Each setter
 * stores its argument as text, records the call with that stored text and returns the builder, so
 * calls can be chained. Whoever creates a builder gives it back to the matching destroy function.
 */
#include "SorvelEnvBuilders.h"

#include "SorvelCallJournal.h"

namespace sorvel {

namespace {

// `field` must be a member of `builder`. The value is copied first, so the caller's C string need
// not outlive the call, and a null is recorded as empty text.
SorvelGlobalEnvBuilderBase* setGlobal(SorvelGlobalEnvBuilder* builder, std::string& field, const char* operation,
                                      const char* value) {
  field = text(value);
  RecordSorvelCall(operation, {field});
  return builder;
}

}  // namespace

SorvelGlobalEnvBuilderBase* SorvelGlobalEnvBuilder::SetHost(const char* value) {
  return setGlobal(this, host, "SetHost", value);
}

SorvelGlobalEnvBuilderBase* SorvelGlobalEnvBuilder::SetRootPathName(const char* value) {
  return setGlobal(this, rootPathName, "SetRootPathName", value);
}

SorvelGlobalEnvBuilderBase* SorvelGlobalEnvBuilder::SetDid(const char* value) {
  return setGlobal(this, did, "SetDid", value);
}

SorvelGlobalEnvBuilderBase* SorvelGlobalEnvBuilder::SetUid(const char* value) {
  return setGlobal(this, uid, "SetUid", value);
}

SorvelGlobalEnvBuilderBase* SorvelGlobalEnvBuilder::SetAppVersion(const char* value) {
  return setGlobal(this, appVersion, "SetAppVersion", value);
}

SorvelEnvBuilderBase* SorvelEnvBuilder::SetProcessName(const char* value) {
  processName = text(value);
  RecordSorvelCall("SetProcessName", {processName});
  return this;
}

SorvelEnvBuilderBase* SorvelEnvBuilder::SetPid(const char* value) {
  pid = text(value);
  RecordSorvelCall("SetPid", {pid});
  return this;
}

SorvelGlobalEnvBuilderBase* CreateSorvelGlobalEnvBuilder(std::int64_t appId) {
  RecordSorvelCall("CreateSorvelGlobalEnvBuilder", {std::to_string(appId)});
  return new SorvelGlobalEnvBuilder(appId);
}

void DestroySorvelGlobalEnvBuilder(SorvelGlobalEnvBuilderBase*& builder) {
  RecordSorvelCall("DestroySorvelGlobalEnvBuilder");
  // The base class has a virtual destructor, so deleting through it is correct. A null builder is
  // accepted and still recorded, and clearing the caller's pointer makes a repeated call harmless.
  delete builder;
  builder = nullptr;
}

SorvelEnvBuilderBase* CreateSorvelEnvBuilder(std::int64_t appId, const char* instanceName) {
  RecordSorvelCall("CreateSorvelEnvBuilder", {std::to_string(appId), text(instanceName)});
  return new SorvelEnvBuilder(appId, text(instanceName));
}

void DestroySorvelEnvBuilder(SorvelEnvBuilderBase*& builder) {
  RecordSorvelCall("DestroySorvelEnvBuilder");
  delete builder;
  builder = nullptr;
}

}  // namespace sorvel
