#include "DesktopEntry.h"

#include "Task.h"

namespace corvanto::foundation {

// freedesktop.org desktop entries, "The Exec key": inside double quotes, '"', '`', '$' and '\' are
// escaped with a backslash, and a literal '%' is "%%". The key's value is a string, whose own
// escapes ("\\", "\t", "\n", "\r") are undone before the quoting, so every backslash of the
// quoting is written twice.
std::optional<std::string> desktopEntryExecArgument(std::string_view argument) {
  if (!isValidUtf8(std::string(argument))) return std::nullopt;
  std::string quoted = "\"";
  for (const char c : argument) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        quoted += "\\\\";
        quoted += c;
        break;
      case '\\': quoted += "\\\\\\\\"; break;
      case '%': quoted += "%%"; break;
      case '\t': quoted += "\\t"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::nullopt;
        quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace corvanto::foundation
