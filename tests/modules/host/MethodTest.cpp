/*
 * Checks what happens to an argument list before a handler sees it: comparison with the method's
 * table, reading of the kinds from raw JSON text, and normalisation to the table's length and
 * types. The handlers here are empty because these tests only use the tables, never the calls.
 */
#include "modules/host/Method.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvanto::host {
namespace {

// A required argument refuses null, while an optional one may be null or left out: [[]] and [[],
// null] both pass. Too many arguments are refused, even when the leading ones fit.
TEST(ArgumentCheck, RefusesArgumentsThatDoNotFitTheTable) {
  const Method method = asyncMethod("sendBroadcast",
                                    {{"broadcastAddresses", ArgumentKind::Array, true},
                                     {"content", ArgumentKind::String, false}},
                                    [](const Arguments&, Promise) {});
  const struct {
    Value arguments;
    bool fits;
    // A fragment the refusal has to contain; it is empty for the lists that fit, where there is no
    // refusal to search.
    const char* mentions;
  } cases[] = {
      {Value::parse(R"([["10.255.255.255"], "hi"])"), true, ""},
      {Value::parse(R"([[], null])"), true, ""},
      {Value::parse(R"([[]])"), true, ""},
      {Value::parse(R"([null, "hi"])"), false, "argument 0 (broadcastAddresses) must be a non-null array, got null"},
      {Value::parse(R"([])"), false, "argument 0"},
      {Value::parse(R"([{}, "hi"])"), false, "got object"},
      {Value::parse(R"([[], 5])"), false, "argument 1 (content) must be a string, got number"},
      {Value::parse(R"([[], "a", "extra"])"), false, "takes 2 argument(s), got 3"},
  };
  for (const auto& c : cases) {
    const auto refusal = checkArguments("KestiHttpServer", method, c.arguments.get<Arguments>());
    // checkArguments returns the refusal text, so an empty optional means the list fits.
    EXPECT_EQ(!refusal.has_value(), c.fits) << c.arguments.dump();
    if (refusal) {
      EXPECT_NE(refusal->find("KestiHttpServer.sendBroadcast"), std::string::npos) << *refusal;
      EXPECT_NE(refusal->find(c.mentions), std::string::npos) << *refusal;
    }
  }
}

// Tries all 25 pairs of declared and given kind. Six fit: the five equal ones and a boolean for a
// number. The reverse, a number for a boolean, is refused.
TEST(ArgumentCheck, EveryKindAcceptsItsOwnValuesAndNumbersTakeBooleans) {
  const std::pair<ArgumentKind, Value> kinds[] = {
      {ArgumentKind::String, "s"}, {ArgumentKind::Number, 8080.7}, {ArgumentKind::Boolean, true},
      {ArgumentKind::Array, Value::array()}, {ArgumentKind::Object, Value::object()}};
  for (const auto& [kind, _] : kinds) {
    const Method method = syncMethod("m", {{"x", kind, true}}, [](const Arguments&) { return Value(); });
    for (const auto& [otherKind, value] : kinds) {
      const bool booleanForNumber = kind == ArgumentKind::Number && otherKind == ArgumentKind::Boolean;
      EXPECT_EQ(!checkArguments("M", method, {value}).has_value(), kind == otherKind || booleanForNumber)
          << argumentKindName(kind) << " given " << value.dump();
    }
  }
}

// The kinds of a script's arguments, read from their JSON text without parsing what they hold.
TEST(ArgumentCheck, KindsAreReadFromTheTopLevelOfTheText) {
  struct Case {
    std::string json;
    std::vector<Value::value_t> kinds;
  };
  using K = Value::value_t;
  // The long case puts brackets, a comma and an escaped quote inside strings, and nests arrays and
  // objects, so a reader that merely counted brackets or commas would find the wrong number of
  // kinds. A number is reported as number_integer even when written -2.5e3. Text that is empty or
  // holds an object at the top gives no kinds.
  for (const auto& [json, kinds] : std::vector<Case>{
           {"[]", {}},
           {R"(["a\"],{[",1,-2.5e3,true,false,null,{"x":[1,{"y":"]"}]},[[],[]]])",
            {K::string, K::number_integer, K::number_integer, K::boolean, K::boolean, K::null, K::object, K::array}},
           {" [ \"a\" ,\n{} ] ", {K::string, K::object}},
           {"{\"a\":1}", {}},
           {"", {}},
       }) {
    std::vector<Value::value_t> found;
    // Each entry is a value that matters only for its type, not for its content.
    for (const Value& kind : argumentKinds(json)) found.push_back(kind.type());
    EXPECT_EQ(found, kinds) << json;
  }
}

TEST(ArgumentNormalisation, PadsWithNullAndGivesNumbersForBooleans) {
  const Method method = asyncMethod("initSorivel",
                                    {{"appId", ArgumentKind::Number, true},
                                     {"isOverseas", ArgumentKind::Number, true},
                                     {"flag", ArgumentKind::Boolean, false},
                                     {"name", ArgumentKind::String, false}},
                                    [](const Arguments&, Promise) {});
  // Three arguments meet four parameters. 7 stays, true becomes 1 because isOverseas is a number,
  // false stays because flag is a boolean, and the absent name becomes null.
  Arguments arguments{7, true, false};
  normaliseArguments(method, arguments);
  // JSON comparison holds true and 1 to be different, so an unconverted boolean would fail here.
  EXPECT_EQ(Value(arguments), Value::parse("[7, 1, false, null]"));
}

}  // namespace
}  // namespace corvanto::host
