/*
 * Runs script source inside one JavaScriptCore context and carries calls, events and timers
 * between it and native code, with structured values crossing as JSON text. Calls from the script
 * enter through native hooks, which find the host by the global object's private pointer and pass
 * the work to the bridge, the views or the host itself. Traffic the other way goes through a
 * handful of functions that the prelude returns and the host keeps protected. Results that come
 * later are matched to their call by a number and posted to the main queue. The hooks need the
 * private pointer in place before the prelude runs.
 */
#include "ScriptHost.h"

#include "HostPreludeSource.h"
#include "JsValue.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Memory.h"
#include "platform/foundation/ScriptPath.h"
#include "platform/foundation/Url.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Exported by JavaScriptCore but left out of its public headers; the only way to hear of a
// rejection that nobody handles.
extern "C" void JSGlobalContextSetUnhandledRejectionCallback(JSGlobalContextRef context, JSObjectRef function,
                                                             JSValueRef* exception);
// Exported beside it: a full collection now. JSGarbageCollect only hints, and the engine
// collects when the script allocates again, which an idle window does not.
extern "C" void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

namespace corvanto::host {

namespace {

// Text of this size across the bridge (a library of thousands read, scanned and published, or a
// grid of thousands scrolled through) leaves garbage that the engine keeps until the script
// allocates again, and free pages in the heaps of the threads that parsed it: tens of MB each in
// a window that then waits for the person. A collection and a trim once such traffic has calmed
// for a moment give them back.
constexpr std::size_t kCollectAfterBytes = 8 << 20;
// Serves both as the first wait and as the length of quiet that must have passed before a
// collection runs. The threshold above it is 8 << 20, that is 8,388,608 bytes.
constexpr std::chrono::milliseconds kCollectionDelay{250};
// Right after a burst the engine can still reach some of its largest values for a moment: the
// 3.4 MB text of a record of 10,000 videos outlived the first collection, and a second one this
// much later freed it.
constexpr std::chrono::milliseconds kFollowUpDelay{2000};

// A hook's arguments, read by position as the prelude passes them; a missing one reads empty.
// It counts the text it reads, as the traffic that crossed.
struct HookArguments {
  JSContextRef context;
  size_t count;
  const JSValueRef* values;
  // Mutable because the readers are const and the view hooks get the arguments by const reference.
  // A fresh object is made for each hook call, so after the reads it holds that call's total.
  mutable std::size_t textRead = 0;

  std::string text(size_t index) const {
    std::string read = index < count ? toUtf8(context, values[index]) : std::string();
    textRead += read.size();
    return read;
  }
  // A missing argument reads as 0. The null exception pointer means that a conversion which
  // throws, such as that of an object with a throwing valueOf, is not passed on to the script.
  double number(size_t index) const { return index < count ? JSValueToNumber(context, values[index], nullptr) : 0; }
  int tag(size_t index) const { return static_cast<int>(number(index)); }
  // The last argument turns parse exceptions off: malformed text gives a discarded value instead
  // of a C++ exception that would unwind through the engine's C frames.
  Value json(size_t index) const { return Value::parse(text(index), nullptr, false); }
};

// Whether JavaScriptCore reads the text as the same string JSON would give: UTF-8 without NUL,
// which its C string would end at.
bool passesAsIs(const std::string& text) {
  // Walks one whole character at a time: an ASCII byte advances by 1, the two bytes of "é" by 2.
  // An empty text passes, since there is nothing in it to object to.
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte == 0) return false;
    if (byte < 0x80) {
      ++at;
      continue;
    }
    // A length of 0 marks bytes that form no sequence. It has to end the walk here, because adding
    // 0 would leave the position where it is and loop forever.
    const std::size_t length = foundation::utf8SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

// Turns the meaning round: in the optional a string present means failure and nothing means
// success, while a Result must hold one or the other. Success becomes a null value, which reaches
// the script as the text null.
ScriptViews::Result answer(const std::optional<std::string>& refusal) {
  if (refusal) return *refusal;
  return Value();
}

// host.ui's calls on the views, by the prelude's names; one loop installs them.
struct UiHook {
  // Becomes the property name on the native object, so it must match what the prelude looks up.
  const char* name;
  // A plain function pointer, which the captureless lambdas below convert to; this keeps the table
  // a compile-time constant.
  ScriptViews::Result (*run)(ScriptViews& views, const HookArguments& arguments);
};

// The script's function objects hold pointers to these entries, so the table must have static
// lifetime. Showing a menu is not listed here because its answer comes later, through a call id,
// and not as the hook's result.
constexpr UiHook kUiHooks[] = {
    {"uiRoot", [](ScriptViews& views, const HookArguments&) { return ScriptViews::Result(Value(views.rootView())); }},
    {"uiCreate", [](ScriptViews& views, const HookArguments& a) { return views.create(a.text(0), a.json(1)); }},
    {"uiSet", [](ScriptViews& views, const HookArguments& a) { return answer(views.set(a.tag(0), a.json(1))); }},
    {"uiInsert",
     [](ScriptViews& views, const HookArguments& a) { return answer(views.insert(a.tag(0), a.tag(1), a.tag(2))); }},
    {"uiRemove", [](ScriptViews& views, const HookArguments& a) { return answer(views.remove(a.tag(0))); }},
    {"uiCommand",
     [](ScriptViews& views, const HookArguments& a) { return views.command(a.tag(0), a.text(1), a.json(2)); }},
    {"uiStyleSheet", [](ScriptViews& views, const HookArguments& a) { return answer(views.setStyleSheet(a.text(0))); }},
};

}  // namespace

// The native hooks the prelude builds on. Each finds its host through the global object.
struct ScriptHost::Callbacks {
  // Holds from the constructor's JSObjectSetPrivate until the destructor clears the pointer. There
  // is no null test, so a hook must not run outside that span.
  static ScriptHost& hostOf(JSContextRef context) {
    return *static_cast<ScriptHost*>(JSObjectGetPrivate(JSContextGetGlobalObject(context)));
  }
  // Only a JSON array yields arguments: [1,2] gives two, while an object such as {} or malformed
  // text gives an empty list, and the bridge then judges the call with no arguments.
  static Arguments parseArguments(const std::string& text) {
    Value parsed = Value::parse(text, nullptr, false);
    return parsed.is_array() ? parsed.get<Arguments>() : Arguments{};
  }

  // Gives the prelude one JSON array with an entry per module. Each method carries its sync flag,
  // and a module without constants gets an empty object, so that the reader finds the same three
  // keys in each entry.
  static JSValueRef describeModules(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                                    JSValueRef*) {
    Bridge& bridge = hostOf(context).bridge_;
    Value modules = Value::array();
    for (const auto& name : bridge.moduleNames()) {
      Value methods = Value::array();
      for (const auto& method : *bridge.methodsOf(name)) {
        methods.push_back({{"name", method.scriptName}, {"sync", method.synchronous}});
      }
      modules.push_back({{"name", name},
                         {"methods", std::move(methods)},
                         {"constants", bridge.constantsOf(name).value_or(Value::object())}});
    }
    return makeString(context, jsonText(modules));
  }

  // Passes arguments 0 and 1 on as text and argument 2 as a JSON array, and answers the result as
  // JSON text. The text read is counted before the result is examined, so a refused call counts as
  // traffic too.
  static JSValueRef callSync(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                             const JSValueRef arguments[], JSValueRef* exception) {
    const HookArguments read{context, count, arguments};
    ScriptHost& host = hostOf(context);
    auto result = host.bridge_.invokeSync(read.text(0), read.text(1), parseArguments(read.text(2)));
    host.countTraffic(read.textRead);
    if (const auto* refusal = std::get_if<std::string>(&result)) {
      *exception = makeTypeError(context, *refusal);
      // With the exception set the engine throws and ignores the return value; undefined merely
      // fills the place.
      return JSValueMakeUndefined(context);
    }
    const std::string answer = jsonText(std::get<Value>(result));
    host.countTraffic(answer.size());
    return makeString(context, answer);
  }

  // Answers a call id at once, and the outcome follows through settle with the same id. The
  // argument JSON is handed over unparsed, unlike in callSync.
  static JSValueRef callAsync(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                              const JSValueRef arguments[], JSValueRef* exception) {
    const HookArguments read{context, count, arguments};
    ScriptHost& host = hostOf(context);
    // Taken before the call because the callback has to capture it. A refused call uses up its
    // number, which does no harm: ids need to be distinct, not consecutive.
    const int id = host.nextCallId_++;
    // The callback may run on another thread and after the host is gone, so it captures this weak
    // reference and not the host.
    std::weak_ptr<ScriptHost*> weak = host.self_;
    auto refusal = host.bridge_.invokeAsyncWithJson(
        read.text(0), read.text(1), read.text(2), [weak, id](Settlement settlement) {
          // Posted even when the bridge settles during the call itself, so the script has received
          // the id before its settlement arrives.
          dispatch::mainQueue().async([weak, id, settlement = std::move(settlement)] {
            if (auto self = weak.lock()) (*self)->settle(id, settlement);
          });
        });
    host.countTraffic(read.textRead);
    if (refusal) {
      *exception = makeTypeError(context, *refusal);
      return JSValueMakeUndefined(context);
    }
    return JSValueMakeNumber(context, id);
  }

  // Returns undefined whether or not the bridge accepted the listener; a refusal shows only as the
  // exception set here.
  static JSValueRef addListener(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                                const JSValueRef arguments[], JSValueRef* exception) {
    const HookArguments read{context, count, arguments};
    if (auto refusal = hostOf(context).bridge_.addListener(read.text(0), read.text(1))) {
      *exception = makeTypeError(context, *refusal);
    }
    return JSValueMakeUndefined(context);
  }

  static JSValueRef removeListener(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                                   const JSValueRef arguments[], JSValueRef*) {
    const HookArguments read{context, count, arguments};
    hostOf(context).bridge_.removeListeners(read.text(0), 1);
    return JSValueMakeUndefined(context);
  }

  static JSValueRef startTimer(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                               const JSValueRef arguments[], JSValueRef*) {
    const HookArguments read{context, count, arguments};
    // Values outside the open range from 0 to 4e9 become 0, and NaN does too since both
    // comparisons fail. The bound keeps the cast within a 32-bit unsigned, whose largest value is
    // 4,294,967,295. So 1.9 becomes 1, and -5 or 5e9 becomes 0.
    const double milliseconds = read.number(1);
    hostOf(context).startTimer(static_cast<int>(read.number(0)),
                               milliseconds > 0 && milliseconds < 4e9 ? static_cast<unsigned>(milliseconds) : 0);
    return JSValueMakeUndefined(context);
  }

  static JSValueRef stopTimer(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                              const JSValueRef arguments[], JSValueRef*) {
    const HookArguments read{context, count, arguments};
    hostOf(context).stopTimer(static_cast<int>(read.number(0)));
    return JSValueMakeUndefined(context);
  }

  static JSValueRef print(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                          JSValueRef*) {
    const HookArguments read{context, count, arguments};
    FILE* stream = read.number(0) == 2 ? stderr : stdout;
    // The line is joined with its newline first and written in one call, by size. The flush makes
    // it appear at once even when the stream is a pipe or a file and would otherwise be buffered
    // in blocks.
    const std::string line = read.text(1) + "\n";
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
    return JSValueMakeUndefined(context);
  }

  static JSValueRef exit(JSContextRef context, JSObjectRef, JSObjectRef, size_t count, const JSValueRef arguments[],
                         JSValueRef*) {
    const HookArguments read{context, count, arguments};
    ScriptHost& host = hostOf(context);
    // Only tells the owner; the call returns and the script runs on past it. Without a callback it
    // does nothing.
    if (host.options_.exit) host.options_.exit(static_cast<int>(read.number(0)));
    return JSValueMakeUndefined(context);
  }

  static JSValueRef argv(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[], JSValueRef*) {
    return makeString(context, jsonText(Value(hostOf(context).options_.argv)));
  }

  // A digest of the text, to tell two texts apart without keeping either: a record of 10,000
  // videos is megabytes of text.
  static JSValueRef textDigest(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                               const JSValueRef arguments[], JSValueRef*) {
    const HookArguments read{context, count, arguments};
    // std::hash is only promised to give equal results within one run of the program, so a digest
    // must not be stored and compared in a later run.
    const std::size_t digest = std::hash<std::string>{}(read.text(0));
    hostOf(context).countTraffic(read.textRead);
    // Two hex digits per byte and the closing NUL: with an 8-byte size_t that is 17 characters.
    // The zero padding keeps the width fixed, so a digest of 255 reads 00000000000000ff.
    char hex[2 * sizeof digest + 1];
    std::snprintf(hex, sizeof hex, "%0*zx", int(2 * sizeof digest), digest);
    return makeString(context, hex);
  }

  static JSValueRef terminal(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                             JSValueRef*) {
    return makeString(context, jsonText(Value{{"stdout", ::isatty(1) == 1}, {"stderr", ::isatty(2) == 1}}));
  }

  // host.ui: the hooks of the table below answer what the views answer, as JSON text, or throw
  // the TypeError of a refusal.
  static ScriptViews* viewsOf(JSContextRef context, JSValueRef* exception) {
    // A null answer means the exception is already set, and the caller has only to return.
    ScriptViews* views = hostOf(context).options_.views;
    if (!views) *exception = makeTypeError(context, "host.ui: there is no window");
    return views;
  }
  // One callback serves all the table's functions: the private pointer of the function object
  // being called tells which entry to run.
  static JSValueRef callUiHook(JSContextRef context, JSObjectRef function, JSObjectRef, size_t count,
                               const JSValueRef arguments[], JSValueRef* exception) {
    ScriptViews* views = viewsOf(context, exception);
    if (!views) return JSValueMakeUndefined(context);
    const auto* hook = static_cast<const UiHook*>(JSObjectGetPrivate(function));
    const HookArguments read{context, count, arguments};
    const ScriptViews::Result result = hook->run(*views, read);
    if (const auto* refusal = std::get_if<std::string>(&result)) {
      *exception = makeTypeError(context, *refusal);
      return JSValueMakeUndefined(context);
    }
    // Scrolling a large grid binds thousands of cells: as much garbage as a record read.
    const std::string answer = jsonText(std::get<Value>(result));
    hostOf(context).countTraffic(read.textRead + answer.size());
    return makeString(context, answer);
  }

  // Answers the id of the call that the choice settles.
  static JSValueRef uiShowMenu(JSContextRef context, JSObjectRef, JSObjectRef, size_t count,
                               const JSValueRef arguments[], JSValueRef* exception) {
    ScriptViews* views = viewsOf(context, exception);
    if (!views) return JSValueMakeUndefined(context);
    ScriptHost& host = hostOf(context);
    // Drawn from the same counter as callAsync, because settle hands both kinds of id to the same
    // prelude function and they must not collide.
    const int id = host.nextCallId_++;
    std::weak_ptr<ScriptHost*> weak = host.self_;
    const HookArguments read{context, count, arguments};
    views->showMenu(read.json(0), read.number(1), read.number(2),
                    [weak, id](Value chosen) {
                      // Settled from the main loop, never inside the call that shows the menu.
                      dispatch::mainQueue().async([weak, id, chosen = std::move(chosen)] {
                        // The chosen value becomes the resolving side of a Settlement, so a
                        // dismissed menu resolves with null and does not reject.
                        if (auto self = weak.lock()) (*self)->settle(id, chosen);
                      });
                    });
    return JSValueMakeNumber(context, id);
  }

  static JSValueRef headless(JSContextRef context, JSObjectRef, JSObjectRef, size_t, const JSValueRef[],
                             JSValueRef*) {
    return JSValueMakeBoolean(context, hostOf(context).options_.headless);
  }
};

// The order matters. The private pointer is set before installPrelude, since prelude code may call
// hooks while it loads, and the event sinks are connected last, since they call functions that
// installPrelude fetches.
ScriptHost::ScriptHost(Bridge& bridge, Options options)
    : bridge_(bridge), options_(std::move(options)), self_(std::make_shared<ScriptHost*>(this)) {
  // An object of the engine's default class has no room for a private pointer, so the global
  // object gets a class of its own. The context keeps the class alive, which is why the reference
  // is released straight after.
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "CorvantoGlobal";
  JSClassRef globalClass = JSClassCreate(&definition);
  context_ = JSGlobalContextCreate(globalClass);
  JSClassRelease(globalClass);
  JSObjectSetPrivate(JSContextGetGlobalObject(context_), this);
  installPrelude();

  if (options_.views) {
    // Views raise their events on the main thread, inside GTK's handling: the script runs now.
    options_.views->setEventSink([this](int tag, const std::string& event, const Value& body) {
      dispatchViewEvent(tag, event, body);
    });
  }
  std::weak_ptr<ScriptHost*> weak = self_;
  bridge_.setEventHandler([weak](const std::string& module, const std::string& event, const Value& body) {
    // Copies the names and the body, as the references end with the handler's call while the task
    // runs later. The weak reference is locked only there, on the main thread.
    dispatch::mainQueue().async([weak, module, event, body] {
      if (auto self = weak.lock()) (*self)->dispatchEvent(module, event, body);
    });
  });
}

// First cuts off what could still call in: bridge events, timers, collections and view events. The
// timers and the view sink capture the raw host pointer, so they must not outlive it. The
// functions are unprotected while the context still exists, and the context goes last.
ScriptHost::~ScriptHost() {
  bridge_.setEventHandler(nullptr);
  timers_.clear();
  collection_.cancel();
  followUp_.cancel();
  if (options_.views) options_.views->setEventSink(nullptr);
  for (JSObjectRef function :
       {settleFunction_, dispatchEventFunction_, fireTimerFunction_, describeFunction_, viewEventFunction_}) {
    if (function) JSValueUnprotect(context_, function);
  }
  // Releasing gives up only this host's reference to the context, so the global object must not be
  // left pointing at a destroyed host.
  JSObjectSetPrivate(JSContextGetGlobalObject(context_), nullptr);
  JSGlobalContextRelease(context_);
}

// Builds the native object, evaluates the prelude source to a factory function and calls it with
// the native object and the global one. The object it returns supplies the functions the host
// calls later. A failure throws, so no host exists without a working prelude.
void ScriptHost::installPrelude() {
  using Callback = JSObjectCallAsFunctionCallback;
  const std::pair<const char*, Callback> hooks[] = {
      {"describeModules", &Callbacks::describeModules},
      {"callSync", &Callbacks::callSync},
      {"callAsync", &Callbacks::callAsync},
      {"addListener", &Callbacks::addListener},
      {"removeListener", &Callbacks::removeListener},
      {"startTimer", &Callbacks::startTimer},
      {"stopTimer", &Callbacks::stopTimer},
      {"print", &Callbacks::print},
      {"exit", &Callbacks::exit},
      {"argv", &Callbacks::argv},
      {"headless", &Callbacks::headless},
      {"terminal", &Callbacks::terminal},
      {"textDigest", &Callbacks::textDigest},
      {"uiShowMenu", &Callbacks::uiShowMenu},
  };
  // A plain object, handed to the factory as an argument and not set on the global object by this
  // code.
  JSObjectRef native = JSObjectMake(context_, nullptr, nullptr);
  {
    JsString key("hasViews");
    JSObjectSetProperty(context_, native, key.get(), JSValueMakeBoolean(context_, options_.views != nullptr),
                        kJSPropertyAttributeReadOnly, nullptr);
  }
  for (const auto& [name, callback] : hooks) {
    JsString key(name);
    JSObjectSetProperty(context_, native, key.get(), JSObjectMakeFunctionWithCallback(context_, key.get(), callback),
                        kJSPropertyAttributeReadOnly, nullptr);
  }
  // Functions of one class, each holding its entry of the table.
  JSClassDefinition uiHookDefinition = kJSClassDefinitionEmpty;
  uiHookDefinition.className = "CorvantoUiHook";
  uiHookDefinition.callAsFunction = &Callbacks::callUiHook;
  JSClassRef uiHookClass = JSClassCreate(&uiHookDefinition);
  for (const UiHook& hook : kUiHooks) {
    JsString key(hook.name);
    // Private data is an untyped, non-const pointer, hence the const_cast; callUiHook casts back
    // to const and never writes through it.
    JSObjectSetProperty(context_, native, key.get(), JSObjectMake(context_, uiHookClass, const_cast<UiHook*>(&hook)),
                        kJSPropertyAttributeReadOnly, nullptr);
  }
  JSClassRelease(uiHookClass);

  JsString source(kHostPreludeSource);
  JsString url("corvanto:prelude");
  JSValueRef exception = nullptr;
  JSValueRef factory = JSEvaluateScript(context_, source.get(), nullptr, url.get(), 1, &exception);
  JSValueRef arguments[] = {native, JSContextGetGlobalObject(context_)};
  JSValueRef hooksObject =
      exception ? nullptr
                : JSObjectCallAsFunction(context_, JSValueToObject(context_, factory, nullptr), nullptr, 2, arguments,
                                         &exception);
  // If evaluation failed, the factory call was skipped and the first exception is still in place.
  // It is converted directly here because describe needs a prelude function that has not been
  // fetched yet.
  if (exception || !hooksObject) {
    throw std::runtime_error("the script host's prelude failed: " + toUtf8(context_, exception));
  }
  JSObjectRef hooksRef = JSValueToObject(context_, hooksObject, nullptr);
  settleFunction_ = property(context_, hooksRef, "settle");
  dispatchEventFunction_ = property(context_, hooksRef, "dispatchEvent");
  fireTimerFunction_ = property(context_, hooksRef, "fireTimer");
  describeFunction_ = property(context_, hooksRef, "describe");
  viewEventFunction_ = property(context_, hooksRef, "viewEvent");
  // The collector does not look into C++ members on the heap, so without protection it could free
  // these functions while the host still holds them. The destructor undoes each protection.
  for (JSObjectRef function :
       {settleFunction_, dispatchEventFunction_, fireTimerFunction_, describeFunction_, viewEventFunction_}) {
    JSValueProtect(context_, function);
  }
  JSGlobalContextSetUnhandledRejectionCallback(context_, property(context_, hooksRef, "onUnhandledRejection"),
                                               nullptr);
}

std::optional<std::string> ScriptHost::runBundleAtURL(const std::string& url) {
  std::string path = url;
  if (url.rfind("file:", 0) == 0) {
    const auto parsed = foundation::Url::urlWithString(url);
    if (!parsed) return "the bundle location " + url + " is not a valid URL";
    path = parsed->path();
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) return "cannot read the bundle " + path + ": " + std::strerror(errno);
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return "cannot read the bundle " + path;
  return evaluate(text.str(), path);
}

// Returns nothing on success, otherwise a message such as "the bundle failed: ...
// (/opt/app/main.js:12)". The value of the script's last expression is dropped.
std::optional<std::string> ScriptHost::evaluate(const std::string& source, const std::string& sourceURL) {
  JsString script(source);
  JsString url(sourceURL);
  JSValueRef exception = nullptr;
  JSEvaluateScript(context_, script.get(), nullptr, url.get(), 1, &exception);
  if (!exception) return std::nullopt;
  std::string where;
  // A script may throw any value. Only an object can carry a line property, so for a thrown string
  // or number the message goes without a position.
  if (JSValueIsObject(context_, exception)) {
    JSObjectRef error = JSValueToObject(context_, exception, nullptr);
    JsString lineKey("line");
    JSValueRef line = JSObjectGetProperty(context_, error, lineKey.get(), nullptr);
    if (JSValueIsNumber(context_, line)) where = " (" + sourceURL + ":" + toUtf8(context_, line) + ")";
  }
  return "the bundle failed: " + describe(exception) + where;
}

// Hands the prelude the id, whether the call resolved, the payload text and, for a value, whether
// that text is the string itself or JSON.
void ScriptHost::settle(int id, const Settlement& settlement) {
  if (const auto* value = std::get_if<Value>(&settlement)) {
    // A string (a stored item of megabytes) goes as it is: as JSON it would be escaped here and
    // parsed again there.
    const bool asIs = value->is_string() && passesAsIs(value->get_ref<const std::string&>());
    // Stays empty when the string goes as it is, and the reference below then points into the
    // settlement, so megabytes are not copied. A string ab goes as ab with the flag true; one
    // containing NUL goes as escaped JSON with the flag false.
    const std::string text = asIs ? std::string() : jsonText(*value);
    const std::string& payload = asIs ? value->get_ref<const std::string&>() : text;
    countTraffic(payload.size());
    callPrelude(settleFunction_, {JSValueMakeNumber(context_, id), JSValueMakeBoolean(context_, true),
                                  makeString(context_, payload), JSValueMakeBoolean(context_, asIs)});
    return;
  }
  const auto& rejection = std::get<Rejection>(settlement);
  // The code and message keys are present in each rejection, a missing message becoming an empty
  // text; domain and errorCode appear only when there is an error object.
  Value payload = {{"code", rejection.code}, {"message", rejection.message.value_or("")}};
  if (rejection.error) {
    payload["domain"] = rejection.error->domain;
    payload["errorCode"] = rejection.error->code;
  }
  callPrelude(settleFunction_, {JSValueMakeNumber(context_, id), JSValueMakeBoolean(context_, false),
                                makeString(context_, jsonText(payload))});
}

void ScriptHost::dispatchEvent(const std::string& module, const std::string& event, const Value& body) {
  const std::string text = jsonText(body);
  countTraffic(text.size());
  callPrelude(dispatchEventFunction_,
              {makeString(context_, module), makeString(context_, event), makeString(context_, text)});
}

// Adds up both directions until a collection resets the sum: 5 MB and then 4 MB pass the threshold
// together. The time is noted on each call, even below the threshold or with a timer waiting,
// because armCollection measures the quiet from it.
void ScriptHost::countTraffic(std::size_t bytes) {
  trafficSinceCollection_ += bytes;
  lastTraffic_ = std::chrono::steady_clock::now();
  // A waiting timer is left alone: it checks for quiet itself when it fires, so later traffic need
  // not restart it.
  if (trafficSinceCollection_ >= kCollectAfterBytes && !collection_.pending()) armCollection(kCollectionDelay);
}

// Waits until nothing crossed for the whole delay: the collection comes once the burst is over.
void ScriptHost::armCollection(std::chrono::milliseconds delay) {
  collection_ = dispatch::MainTimer(delay, [this] {
    // If the last text crossed 100 ms before the timer fires, 100 is less than 250 and it waits
    // another 150 ms. Steady traffic therefore keeps putting the collection off.
    const auto calm = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastTraffic_);
    if (calm < kCollectionDelay) {
      armCollection(kCollectionDelay - calm);
      return;
    }
    collectGarbage();
    followUp_ = dispatch::MainTimer(kFollowUpDelay, [this] { collectGarbage(); });
  });
}

// The engine has to free its objects first, since only memory already freed can be handed back.
// Resetting the sum means the next threshold is counted from here, after the follow-up run as
// well.
void ScriptHost::collectGarbage() {
  trafficSinceCollection_ = 0;
  JSSynchronousGarbageCollectForDebugging(context_);
  foundation::returnFreedMemory();
}

// Called directly by the views' sink and not through the main queue, so the script's handler, and
// any host.ui calls it makes, finish before the view's own event handling goes on.
void ScriptHost::dispatchViewEvent(int tag, const std::string& event, const Value& body) {
  const std::string text = jsonText(body);
  countTraffic(text.size());
  callPrelude(viewEventFunction_, {JSValueMakeNumber(context_, tag), makeString(context_, event), makeString(context_, text)});
}

// Starting an id that is already in the map replaces its timer. The callback may hold the raw host
// pointer because the destructor clears the map.
void ScriptHost::startTimer(int id, unsigned milliseconds) {
  timers_[id] = dispatch::MainTimer(std::chrono::milliseconds(milliseconds), [this, id] { fireTimer(id); });
}

// An unknown id, or one whose timer has already fired, is simply not found and nothing happens.
void ScriptHost::stopTimer(int id) { timers_.erase(id); }

// Takes the id by value: the erase may destroy the callback that holds the original, and the id is
// still needed afterwards.
void ScriptHost::fireTimer(int id) {
  // An interval arms a new timer from the prelude.
  timers_.erase(id);
  // Comes after the erase because the script may start a timer with the same id during this call;
  // erasing afterwards would remove the new one.
  callPrelude(fireTimerFunction_, {JSValueMakeNumber(context_, id)});
}

// The null object makes the global object the receiver, and the function's return value is
// ignored. Catching the exception here keeps one failing handler from disturbing the native
// caller.
void ScriptHost::callPrelude(JSObjectRef function, std::initializer_list<JSValueRef> arguments) {
  JSValueRef exception = nullptr;
  JSObjectCallAsFunction(context_, function, nullptr, arguments.size(), arguments.begin(), &exception);
  if (exception) reportUncaught(exception);
}

// Writes to stderr and returns, so the host goes on running after an uncaught exception.
void ScriptHost::reportUncaught(JSValueRef exception) {
  const std::string line = "Uncaught " + describe(exception) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Asks the prelude for the text. If that function itself throws, the value is converted directly,
// so reporting one error does not end in another.
std::string ScriptHost::describe(JSValueRef value) {
  JSValueRef exception = nullptr;
  JSValueRef text = JSObjectCallAsFunction(context_, describeFunction_, nullptr, 1, &value, &exception);
  return exception ? toUtf8(context_, value) : toUtf8(context_, text);
}

}  // namespace corvanto::host
