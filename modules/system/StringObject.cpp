/*
 * Reads a JSON object of text values by moving one position forward through the text, never back.
 * The object loop calls the string reader for keys and values, which hands escapes on to their own
 * decoder. The first failure in any step ends the whole read without a partial result, so no step
 * restores the position it started from.
 */
#include "StringObject.h"

#include "platform/foundation/ScriptPath.h"

#include <cstdint>

namespace corvanto::system {
namespace {

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::map<std::string, std::string>> object() {
    std::map<std::string, std::string> items;
    skipSpace();
    if (!take('{')) return std::nullopt;
    skipSpace();
    // An empty object is accepted here, as the loop below demands a key after each comma; that is
    // also why {"a":"1",} fails.
    if (take('}')) return end() ? std::optional(std::move(items)) : std::nullopt;
    for (;;) {
      std::string key, value;
      skipSpace();
      if (!string(key)) return std::nullopt;
      skipSpace();
      if (!take(':')) return std::nullopt;
      skipSpace();
      if (!string(value)) return std::nullopt;
      items.insert_or_assign(std::move(key), std::move(value));
      skipSpace();
      if (take('}')) return end() ? std::optional(std::move(items)) : std::nullopt;
      if (!take(',')) return std::nullopt;
    }
  }

 private:
  // Only white space may follow the closing brace; anything else makes the whole text
  // unacceptable.
  bool end() {
    skipSpace();
    return at_ == text_.size();
  }

  void skipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }

  bool take(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }

  bool string(std::string& out) {
    if (!take('"')) return false;
    for (;;) {
      // The plain run up to the next quote, escape, control character or non-ASCII byte.
      const std::size_t start = at_;
      while (at_ < text_.size()) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up and would then
        // pass for a control character.
        const auto byte = static_cast<unsigned char>(text_[at_]);
        if (byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x80) break;
        ++at_;
      }
      out.append(text_.substr(start, at_ - start));
      if (at_ >= text_.size()) return false;
      const auto byte = static_cast<unsigned char>(text_[at_]);
      if (byte == '"') {
        ++at_;
        return true;
      }
      // JSON allows control characters in a string only as escapes.
      if (byte < 0x20) return false;
      if (byte >= 0x80) {
        const std::size_t length = foundation::utf8SequenceLength(text_, at_);
        if (length == 0) return false;
        out.append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      ++at_;
      if (!escape(out)) return false;
    }
  }

  // Starts just after the backslash and appends the decoded character.
  bool escape(std::string& out) {
    if (at_ >= text_.size()) return false;
    const char c = text_[at_++];
    switch (c) {
      case '"': out += '"'; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': break;
      default: return false;
    }
    std::uint32_t unit = 0;
    if (!hex(unit)) return false;
    std::uint32_t point = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      std::uint32_t low = 0;
      if (!take('\\') || !take('u') || !hex(low) || low < 0xDC00 || low > 0xDFFF) return false;
      point = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return false;
    }
    appendUtf8(out, point);
    return true;
  }

  bool hex(std::uint32_t& unit) {
    // The subtraction cannot wrap, as at_ never passes the end of the text.
    if (text_.size() - at_ < 4) return false;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      // Each digit moves the earlier ones up by four bits, so unit must come in as 0: "00e9" gives
      // 0xE9.
      unit <<= 4;
      if (c >= '0' && c <= '9') unit |= std::uint32_t(c - '0');
      else if (c >= 'a' && c <= 'f') unit |= std::uint32_t(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') unit |= std::uint32_t(c - 'A' + 10);
      else return false;
    }
    return true;
  }

  // Puts the high bits in the lead byte and six bits in each following one: 0xE9 becomes 0xC3
  // 0xA9. Surrogates are refused before this is called.
  static void appendUtf8(std::string& out, std::uint32_t point) {
    if (point < 0x80) {
      out += char(point);
    } else if (point < 0x800) {
      out += char(0xC0 | (point >> 6));
      out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
      out += char(0xE0 | (point >> 12));
      out += char(0x80 | ((point >> 6) & 0x3F));
      out += char(0x80 | (point & 0x3F));
    } else {
      out += char(0xF0 | (point >> 18));
      out += char(0x80 | ((point >> 12) & 0x3F));
      out += char(0x80 | ((point >> 6) & 0x3F));
      out += char(0x80 | (point & 0x3F));
    }
  }

  // A view, not a copy: the text must outlive the reader.
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::map<std::string, std::string>> readStringObject(std::string_view text) {
  return Reader(text).object();
}

}  // namespace corvanto::system
