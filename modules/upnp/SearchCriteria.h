#pragma once

#include "MediaTree.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvanto::upnp {

// A ContentDirectory search criteria: "*", or relations such as `upnp:class derivedfrom
// "object.item.videoItem"` and `dc:title contains "tea"` joined by "and" (binding first), "or"
// and parentheses. Strings compare without regard to ASCII case.
class SearchCriteria {
 public:
  struct Node;

  // Absent when the text is not a criteria.
  static std::optional<SearchCriteria> parse(std::string_view text);

  bool matches(const MediaObject& object) const;

 private:
  std::shared_ptr<const Node> root_;
};

}  // namespace corvanto::upnp
