/*
 * Compares the printed form of JSON values with exact strings, then parses printed text back to
 * show that nothing is lost on the way.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

namespace corvanto::foundation {
namespace {

// The rows fix the layout byte for byte: an empty object or array holds a blank line, a colon has
// a space on both sides, slashes are escaped, and 95.0 prints as 95 without a fraction.
TEST(PrettyPrintedJson, PrintsAsFoundationDoes) {
  const struct {
    Value value;
    const char* text;
  } cases[] = {
      {Value::object(), "{\n\n}"},
      {Value::array(), "[\n\n]"},
      {Value(nullptr), "null"},
      {Value(true), "true"},
      {Value(-40), "-40"},
      {Value(95.0), "95"},
      {Value(0.5), "0.5"},
      {Value(18446744073709551615ull), "18446744073709551615"},
      {Value("a/b"), "\"a\\/b\""},
      {Value("q\"\\\n\t\r\b\f\x01"), "\"q\\\"\\\\\\n\\t\\r\\b\\f\\u0001\""},
      {Value("Überall 日本"), "\"Überall 日本\""},
      {Value::parse(R"({"items":[{"videopath":"/video/1.mp4","n":1}],"e":{},"a":[]})"),
       "{\n"
       "  \"items\" : [\n"
       "    {\n"
       "      \"videopath\" : \"\\/video\\/1.mp4\",\n"
       "      \"n\" : 1\n"
       "    }\n"
       "  ],\n"
       "  \"e\" : {\n\n  },\n"
       "  \"a\" : [\n\n  ]\n"
       "}"},
  };
  for (const auto& c : cases) EXPECT_EQ(prettyPrintedJson(c.value), c.text) << c.value.dump();
}

TEST(PrettyPrintedJson, KeepsKeyOrderAndReadsBack) {
  // The keys z, a, m are out of alphabetical order on purpose, since a container that sorts them
  // would put "a" before "z" and fail below.
  const Value record = Value::parse(R"({"z":1,"a":[1.25,"x/y",null,false],"m":{"k":"v"}})");
  const std::string text = prettyPrintedJson(record);
  EXPECT_LT(text.find("\"z\""), text.find("\"a\""));
  EXPECT_LT(text.find("\"a\""), text.find("\"m\""));
  EXPECT_EQ(Value::parse(text), record);
}

}  // namespace
}  // namespace corvanto::foundation
