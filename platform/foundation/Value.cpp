/*
 * Prints a JSON value as indented text and narrows number values to 32 bits. The printer walks the
 * value recursively and appends to one shared string, with strings and floating-point numbers
 * handled by their own writers. The narrowing function is independent of it and picks its
 * conversion by the type stored in the value.
 */
#include "Value.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace corvanto::foundation {
namespace {

void writeString(std::string& out, const std::string& text) {
  out += '"';
  // Reading the bytes as unsigned keeps UTF-8 bytes from 0x80 up out of the control-character test
  // below.
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void writeNumber(std::string& out, double number) {
  // Foundation writes a double that holds a whole number like an integer.
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
    out += std::to_string(static_cast<long long>(number));
    return;
  }
  // The shortest text that reads back as the same double; 17 digits always do.
  char text[32];
  // For 0.1 one digit is enough, since "0.1" reads back equal.
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(text, sizeof text, "%.*g", precision, number);
    if (std::strtod(text, nullptr) == number) break;
  }
  out += text;
}

void indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 2, ' '); }

// The caller has already indented the first line, so `level` only places the children, at level +
// 1, and the closing bracket.
void write(std::string& out, const Value& value, int level) {
  switch (value.type()) {
    case Value::value_t::null: out += "null"; break;
    case Value::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Value::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case Value::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Value::value_t::number_float: writeNumber(out, value.get<double>()); break;
    case Value::value_t::string: writeString(out, value.get_ref<const std::string&>()); break;
    case Value::value_t::array: {
      // An empty container still gets its two line breaks, as Foundation prints it.
      out += "[\n";
      bool first = true;
      for (const auto& element : value) {
        if (!first) out += ",\n";
        first = false;
        indent(out, level + 1);
        write(out, element, level + 1);
      }
      out += '\n';
      indent(out, level);
      out += ']';
      break;
    }
    case Value::value_t::object: {
      out += "{\n";
      bool first = true;
      for (const auto& [key, element] : value.items()) {
        if (!first) out += ",\n";
        first = false;
        indent(out, level + 1);
        writeString(out, key);
        out += " : ";
        write(out, element, level + 1);
      }
      out += '\n';
      indent(out, level);
      out += '}';
      break;
    }
    case Value::value_t::binary:
    case Value::value_t::discarded: out += "null"; break;
  }
}

}  // namespace

std::string prettyPrintedJson(const Value& value) {
  std::string out;
  write(out, value, 0);
  return out;
}

std::int32_t intValue(const Value& number) {
  using Limits = std::numeric_limits<std::int32_t>;
  if (number.is_boolean()) return number.get<bool>() ? 1 : 0;
  // This test must precede the next one, because is_number_integer is also true for unsigned
  // values, and a huge one would turn negative as int64. Here 3000000000 becomes 2147483647.
  if (number.is_number_unsigned()) {
    return static_cast<std::int32_t>(std::min<std::uint64_t>(number.get<std::uint64_t>(), Limits::max()));
  }
  if (number.is_number_integer()) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(number.get<std::int64_t>(), Limits::min(), Limits::max()));
  }
  if (!number.is_number_float()) return 0;
  const double value = std::trunc(number.get<double>());
  // NaN has to leave here: clamp would pass it through, and casting it to an integer is undefined.
  // Infinities are clamped to the ends.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, double{Limits::min()}, double{Limits::max()}));
}

}  // namespace corvanto::foundation
