/*
 * Turns a search text into a tree of conditions and tests objects of the media tree against it.
 * The text is trimmed, cut into tokens and read by a recursive descent parser with one function
 * per level of binding; a failure at any stage gives an empty result, so no half-read criteria
 * gets out. The nodes are shared as const, so copies of a criteria point to the same tree.
 * Matching walks that tree and fetches the object's properties as text.
 */
#include "SearchCriteria.h"

#include "Didl.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace corvanto::upnp {

// And and Or use left and right, Relation uses the three strings, All uses none of them. All is
// the default, so a plain new node matches every object.
struct SearchCriteria::Node {
  enum class Kind { All, And, Or, Relation } kind = Kind::All;
  std::shared_ptr<const Node> left;
  std::shared_ptr<const Node> right;
  std::string property;
  std::string relation;
  std::string value;
};

namespace {

using Node = SearchCriteria::Node;

// Matched in this exact case, unlike "and" and "or".
constexpr std::array kRelations{"=", "!=", "<", "<=", ">", ">=", "contains", "doesNotContain", "derivedfrom", "exists"};
// Counts parentheses within each other: 64 are read, 65 make the parse fail, which bounds the
// parser's recursion.
constexpr std::size_t kDeepestNesting = 64;

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

struct Token {
  enum class Kind { Word, Quoted, Open, Close } kind;
  std::string text;
};

// Words end at a space, a parenthesis or a quote, so an operator needs a space before it:
// `dc:title = "tea"` gives two words and a quoted text, `dc:title="tea"` only the word `dc:title=`
// and the text.
std::optional<std::vector<Token>> tokensOf(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '(' || c == ')') {
      tokens.push_back({c == '(' ? Token::Kind::Open : Token::Kind::Close, {}});
      ++i;
    } else if (c == '"') {
      std::string value;
      ++i;
      for (;;) {
        if (i >= text.size()) return std::nullopt;
        // A backslash takes the next character as it is, so an escaped quote does not end the
        // text. Input that ends before the closing quote gives no tokens at all.
        if (text[i] == '\\' && i + 1 < text.size()) {
          value += text[i + 1];
          i += 2;
        } else if (text[i] == '"') {
          ++i;
          break;
        } else {
          value += text[i++];
        }
      }
      tokens.push_back({Token::Kind::Quoted, std::move(value)});
    } else {
      const std::size_t start = i;
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '(' &&
             text[i] != ')' && text[i] != '"') {
        ++i;
      }
      tokens.push_back({Token::Kind::Word, std::string(text.substr(start, i - start))});
    }
  }
  return tokens;
}

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::shared_ptr<const Node> parse() {
    auto node = disjunction(0);
    // Tokens left over, such as one ")" too many, make the whole text invalid.
    return node && position_ == tokens_.size() ? node : nullptr;
  }

 private:
  bool atWord(std::string_view word) const {
    // The kind is checked too, so a quoted "and" stays a value.
    return position_ < tokens_.size() && tokens_[position_].kind == Token::Kind::Word &&
           lowered(tokens_[position_].text) == word;
  }

  std::shared_ptr<const Node> joined(Node::Kind kind, std::shared_ptr<const Node> left, std::shared_ptr<const Node> right) {
    auto node = std::make_shared<Node>();
    node->kind = kind;
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
  }

  // Each side is a whole conjunction, so `a or b and c` becomes Or(a, And(b, c)). Repeated
  // operators join to the left.
  std::shared_ptr<const Node> disjunction(std::size_t depth) {
    auto node = conjunction(depth);
    while (node && atWord("or")) {
      ++position_;
      auto right = conjunction(depth);
      if (!right) return nullptr;
      node = joined(Node::Kind::Or, node, right);
    }
    return node;
  }

  std::shared_ptr<const Node> conjunction(std::size_t depth) {
    auto node = primary(depth);
    while (node && atWord("and")) {
      ++position_;
      auto right = primary(depth);
      if (!right) return nullptr;
      node = joined(Node::Kind::And, node, right);
    }
    return node;
  }

  // Reads a group in parentheses or one relation of three tokens. Null means failure and is passed
  // up through every caller, so the position need not be restored.
  std::shared_ptr<const Node> primary(std::size_t depth) {
    if (position_ >= tokens_.size() || depth > kDeepestNesting) return nullptr;
    if (tokens_[position_].kind == Token::Kind::Open) {
      ++position_;
      auto node = disjunction(depth + 1);
      if (!node || position_ >= tokens_.size() || tokens_[position_].kind != Token::Kind::Close) return nullptr;
      ++position_;
      return node;
    }
    // The subtraction cannot wrap, as the position was found to be below the size above.
    if (tokens_.size() - position_ < 3) return nullptr;
    const Token& property = tokens_[position_];
    const Token& relation = tokens_[position_ + 1];
    const Token& value = tokens_[position_ + 2];
    if (property.kind != Token::Kind::Word || relation.kind != Token::Kind::Word) return nullptr;
    if (std::find(kRelations.begin(), kRelations.end(), relation.text) == kRelations.end()) return nullptr;
    const bool exists = relation.text == "exists";
    // "exists" takes a bare true or false; the other relations take a quoted value.
    if (exists ? value.kind != Token::Kind::Word || (value.text != "true" && value.text != "false")
               : value.kind != Token::Kind::Quoted) {
      return nullptr;
    }
    position_ += 3;
    auto node = std::make_shared<Node>();
    node->kind = Node::Kind::Relation;
    node->property = property.text;
    node->relation = relation.text;
    node->value = value.text;
    return node;
  }

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
};

// The object's value of a property TVs search on; absent when it has none.
std::optional<std::string> propertyOf(const MediaObject& object, std::string_view property) {
  if (property == "upnp:class") return object.container ? "object.container.storageFolder" : "object.item.videoItem";
  if (property == "dc:title") return object.title;
  if (property == "@id") return object.id;
  if (property == "@parentID") return object.parentId;
  // Items in the flat lists refer to those in the folders, so `@refID exists false` leaves these
  // second entries out.
  if (property == "@refID") return object.refId.empty() ? std::nullopt : std::optional<std::string>(object.refId);
  if (!object.video) return std::nullopt;
  if (property == "dc:date") return dateText(object.video->modified);
  if (property == "res" || property == "res@protocolInfo") return object.video->fileName;
  if (property == "res@size") return std::to_string(object.video->size);
  if (property == "res@duration") return durationText(object.video->duration);
  return std::nullopt;
}

bool holds(const Node& relation, const MediaObject& object) {
  const auto value = propertyOf(object, relation.property);
  if (relation.relation == "exists") return value.has_value() == (relation.value == "true");
  // An object without the property passes the two negative tests and fails the others.
  if (!value) return relation.relation == "!=" || relation.relation == "doesNotContain";
  const std::string have = lowered(*value);
  const std::string want = lowered(relation.value);
  const std::string& op = relation.relation;
  if (op == "=") return have == want;
  if (op == "!=") return have != want;
  if (op == "contains") return have.find(want) != std::string::npos;
  if (op == "doesNotContain") return have.find(want) == std::string::npos;
  // The dot keeps to whole class names: "object.item" takes in "object.item.videoItem",
  // "object.it" does not.
  if (op == "derivedfrom") return have == want || have.starts_with(want + ".");
  if (op == "<") return have < want;
  if (op == "<=") return have <= want;
  if (op == ">") return have > want;
  // The parser admits only the listed relations, so what is left is ">=".
  return have >= want;
}

bool evaluate(const Node& node, const MediaObject& object) {
  switch (node.kind) {
    case Node::Kind::All: return true;
    case Node::Kind::And: return evaluate(*node.left, object) && evaluate(*node.right, object);
    case Node::Kind::Or: return evaluate(*node.left, object) || evaluate(*node.right, object);
    case Node::Kind::Relation: return holds(node, object);
  }
  return false;
}

}  // namespace

std::optional<SearchCriteria> SearchCriteria::parse(std::string_view text) {
  SearchCriteria criteria;
  // The tokenizer skips spaces by itself; the trimming is for the comparison with "*".
  const std::string trimmedText = [&] {
    auto view = text;
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.front()))) view.remove_prefix(1);
    while (!view.empty() && std::isspace(static_cast<unsigned char>(view.back()))) view.remove_suffix(1);
    return std::string(view);
  }();
  if (trimmedText == "*") {
    criteria.root_ = std::make_shared<Node>();
    return criteria;
  }
  auto tokens = tokensOf(trimmedText);
  if (!tokens || tokens->empty()) return std::nullopt;
  criteria.root_ = Parser(std::move(*tokens)).parse();
  if (!criteria.root_) return std::nullopt;
  return criteria;
}

// Needs a criteria that parse() returned, as parse() gives none out without a root.
bool SearchCriteria::matches(const MediaObject& object) const { return evaluate(*root_, object); }

}  // namespace corvanto::upnp
