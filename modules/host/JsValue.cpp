/*
 * Converts between C++ text and JavaScriptCore values; JsString releases the engine strings made
 * on the way when it goes out of scope.
 */
#include "JsValue.h"

namespace corvanto::host {

std::string JsString::utf8() const {
  if (!string_) return {};
  // The maximum size allows for the closing zero, and the count written includes it: "ab" writes 3
  // bytes and is cut to 2.
  std::string buffer(JSStringGetMaximumUTF8CStringSize(string_), '\0');
  const size_t written = JSStringGetUTF8CString(string_, buffer.data(), buffer.size());
  buffer.resize(written > 0 ? written - 1 : 0);
  return buffer;
}

std::string toUtf8(JSContextRef context, JSValueRef value) {
  JSValueRef exception = nullptr;
  JsString text(JSValueToStringCopy(context, value, &exception));
  // A conversion that throws can leave a null string, which JsString accepts and does not release.
  return exception ? std::string() : text.utf8();
}

JSValueRef makeString(JSContextRef context, const std::string& text) {
  JsString string(text);
  return JSValueMakeString(context, string.get());
}

JSValueRef makeTypeError(JSContextRef context, const std::string& message) {
  JsString name("TypeError");
  // Looked up in the context's global object at each call, so the error belongs to the context it
  // is thrown in.
  JSValueRef constructor = JSObjectGetProperty(context, JSContextGetGlobalObject(context), name.get(), nullptr);
  JSValueRef argument = makeString(context, message);
  return JSObjectCallAsConstructor(context, JSValueToObject(context, constructor, nullptr), 1, &argument, nullptr);
}

JSObjectRef property(JSContextRef context, JSObjectRef object, const char* name) {
  JsString key(name);
  return JSValueToObject(context, JSObjectGetProperty(context, object, key.get(), nullptr), nullptr);
}

std::string jsonText(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace corvanto::host
