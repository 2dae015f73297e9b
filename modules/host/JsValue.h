#pragma once

#include "platform/foundation/Value.h"

#include <JavaScriptCore/JavaScript.h>

#include <string>

namespace corvanto::host {

using foundation::Value;

// A JavaScriptCore string, released with its owner.
class JsString {
 public:
  explicit JsString(const std::string& text) : string_(JSStringCreateWithUTF8CString(text.c_str())) {}
  explicit JsString(JSStringRef adopted) : string_(adopted) {}
  ~JsString() {
    if (string_) JSStringRelease(string_);
  }
  JsString(const JsString&) = delete;
  JsString& operator=(const JsString&) = delete;

  JSStringRef get() const { return string_; }
  std::string utf8() const;

 private:
  JSStringRef string_;
};

// The value as text, as the script's String() gives it; empty when that throws.
std::string toUtf8(JSContextRef context, JSValueRef value);
JSValueRef makeString(JSContextRef context, const std::string& text);
// A new TypeError with the message, for a hook to throw.
JSValueRef makeTypeError(JSContextRef context, const std::string& message);
// The object's property `name` as an object (null when it is none).
JSObjectRef property(JSContextRef context, JSObjectRef object, const char* name);
// The JSON text of a value; invalid UTF-8 in its strings is replaced, never thrown on.
std::string jsonText(const Value& value);

}  // namespace corvanto::host
