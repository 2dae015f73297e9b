/*
 * Holds a narrow reader of JSON objects of strings against the general parser: where the reader
 * answers, both must give the same items, and otherwise it must give nothing. One test feeds it
 * text dumped by the library, the other a table of handwritten texts.
 */
#include "modules/system/StringObject.h"

#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace corvanto::system {
namespace {

using Items = std::map<std::string, std::string>;

// What the general parser makes of the text, when it is an object of strings.
std::optional<Items> generalReading(const std::string& text) {
  // Parsing without exceptions turns malformed text into a discarded value, which is not an object
  // and so gives nothing.
  const auto parsed = foundation::Value::parse(text, nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  Items items;
  for (const auto& [key, value] : parsed.items()) {
    if (!value.is_string()) return std::nullopt;
    items[key] = value.get<std::string>();
  }
  return items;
}

TEST(StringObject, ReadsWhatTheStorageWritesAsTheGeneralParserDoes) {
  constexpr char kControls[] = "tab\t line\n nul\0 bell\x07 del\x7f";
  const Items stored = {
      {"videoIds", R"({"next":3,"byPath":{"/v/a \"b\".mp4":1,"C:\\x":2}})"},
      {"controls", std::string(kControls, sizeof kControls - 1)},
      {"unicode", "Café ✓ 😀 \u2028"},
      {"", "empty key"},
      {"empty", ""},
  };
  foundation::Value object = foundation::Value::object();
  for (const auto& [key, value] : stored) object[key] = value;
  // As StorageModule::save writes it, and compact.
  for (const std::string& text : {object.dump(2, ' ', false) + "\n", object.dump()}) {
    EXPECT_EQ(readStringObject(text), stored) << text;
  }
}

TEST(StringObject, AnswersAsTheGeneralParserOrLeavesTheTextToIt) {
  struct Case {
    std::string text;
    bool read;
  };
  // False means the reader declines, not that the text is bad JSON: {"a":1} is valid. The
  // duplicate key row must give a=3 and b=2, the last value winning. The rows with raw bytes cover
  // invalid UTF-8 and a leading byte order mark.
  const Case cases[] = {
      {"{}", true},
      {" \r\n\t{ \t}\n", true},
      {R"({"a":"\u00e9\u00E9\ud83d\ude00\/\b\f\n\r\t\\\"\u0000"})", true},
      {R"({"a":"1","b":"2","a":"3"})", true},
      {R"({"a":1})", false},
      {R"({"a":["b"]})", false},
      {R"({"a":null})", false},
      {"[]", false},
      {R"("a")", false},
      {"", false},
      {R"({"a":"b",})", false},
      {R"({"a":"b"} {})", false},
      {R"({"a" "b"})", false},
      {R"({"a":"b")", false},
      {R"({"a":"b)", false},
      {R"({"a":"\ud800"})", false},
      {R"({"a":"\udc00x"})", false},
      {R"({"a":"\ud800\u0041"})", false},
      {R"({"a":"\x41"})", false},
      {R"({"a":"\u12"})", false},
      {R"({"a":"\u12g4"})", false},
      {"{\"a\":\"line\nbreak\"}", false},
      {"{\"a\":\"\xff\"}", false},
      {"{\"a\":\"\xc0\xaf\"}", false},
      {"{\"a\":\"\xed\xa0\x80\"}", false},
      {"{\"a\":\"\xc3\"}", false},
      {"\xef\xbb\xbf{\"a\":\"b\"}", false},
  };
  for (const auto& [text, read] : cases) {
    const auto answer = readStringObject(text);
    EXPECT_EQ(answer.has_value(), read) << text;
    // Declined texts are not compared, since the general parser may still read them.
    if (answer) {
      EXPECT_EQ(answer, generalReading(text)) << text;
    }
  }
}

}  // namespace
}  // namespace corvanto::system
