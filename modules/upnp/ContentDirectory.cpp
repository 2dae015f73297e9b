/*
 * Answers Browse and Search by collecting the indices of the wanted objects and passing them to
 * one common step that sorts them, cuts out a page and writes it as DIDL-Lite. The tree is only
 * read, and matches stay indices into it until they are written. Arguments are checked before the
 * lookup that needs them, and the first failed check decides which UPnP error is returned. Nothing
 * is kept between calls, so paging through a list repeats the selection and the sort for each
 * page.
 */
#include "ContentDirectory.h"

#include "Didl.h"
#include "SearchCriteria.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>

namespace corvanto::upnp {

namespace {

struct SortKey {
  std::string property;
  bool descending = false;
};

// Accepts plain decimal digits that fit 32 bits: "12" gives 12, while "", "-1", " 5", "12x" and
// "4294967296" are absent.
std::optional<std::uint32_t> unsignedOf(const Argument& argument) {
  if (!argument || argument->empty()) return std::nullopt;
  std::uint32_t value = 0;
  const char* end = argument->data() + argument->size();
  const auto [stop, error] = std::from_chars(argument->data(), end, value);
  // from_chars stops at the first character that is no digit without calling it an error, so the
  // end has to be compared too.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Absent means a property that cannot be sorted by; an empty list means the tree's own order.
// "+dc:date,-dc:title" gives date ascending, then title descending, and a name without a sign
// sorts ascending.
std::optional<std::vector<SortKey>> sortKeysOf(const Argument& criteria) {
  std::vector<SortKey> keys;
  if (!criteria) return keys;
  std::string_view text = *criteria;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view entry = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!entry.empty() && entry.front() == ' ') entry.remove_prefix(1);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    // Empty pieces are passed over, so a trailing comma or a blank text is no error.
    if (entry.empty()) continue;
    SortKey key;
    if (entry.front() == '+' || entry.front() == '-') {
      key.descending = entry.front() == '-';
      entry.remove_prefix(1);
    }
    key.property = std::string(entry);
    if (key.property != "dc:title" && key.property != "dc:date" && key.property != "upnp:class") return std::nullopt;
    keys.push_back(std::move(key));
  }
  return keys;
}

// Negative, zero or positive as `a` sorts before, with or after `b` by one property.
int compareBy(const std::string& property, const MediaObject& a, const MediaObject& b) {
  // naturalLess answers only "less", so it is asked in both directions to recognise equal titles.
  if (property == "dc:title") {
    if (naturalLess(a.title, b.title)) return -1;
    return naturalLess(b.title, a.title) ? 1 : 0;
  }
  if (property == "dc:date") {
    // An object without a video, such as a folder, counts as date 0 and so comes before dated
    // videos in ascending order.
    const std::int64_t dateA = a.video ? a.video->modified : 0;
    const std::int64_t dateB = b.video ? b.video->modified : 0;
    return dateA < dateB ? -1 : dateA > dateB ? 1 : 0;
  }
  // upnp:class: containers ("object.container...") before items ("object.item...").
  return a.container == b.container ? 0 : a.container ? -1 : 1;
}

// A count of 0 means up to the last match, so a default Paging covers the whole list.
struct Paging {
  std::uint32_t start = 0;
  std::uint32_t count = 0;
};

std::variant<Paging, UpnpError> pagingOf(const Argument& startingIndex, const Argument& requestedCount) {
  const auto start = unsignedOf(startingIndex);
  const auto count = unsignedOf(requestedCount);
  if (!start || !count) return UpnpError{kInvalidArgs, "Invalid Args"};
  return Paging{*start, *count};
}

// Sorts when asked, cuts the page, and writes it.
std::variant<DirectoryAnswer, UpnpError> answer(const MediaTree& tree, std::vector<std::size_t> matches,
                                                const Argument& sortCriteria, const Paging& paging,
                                                const Argument& filter, const std::string& baseUrl) {
  const auto keys = sortKeysOf(sortCriteria);
  // Checked before the matches are looked at, so bad criteria are an error even for an empty list.
  if (!keys) return UpnpError{kBadSortCriteria, "Unsupported or invalid sort criteria"};
  if (!keys->empty()) {
    // Stable, so objects that are equal by all the keys keep the order in which they were
    // collected.
    std::stable_sort(matches.begin(), matches.end(), [&](std::size_t a, std::size_t b) {
      for (const SortKey& key : *keys) {
        const int order = compareBy(key.property, tree.at(a), tree.at(b));
        // The first key that differs decides. Descending flips the test and not the result, so
        // equal objects still compare as not less, which the sort requires.
        if (order != 0) return key.descending ? order > 0 : order < 0;
      }
      return false;
    });
  }
  DirectoryAnswer result;
  // Taken before the page is cut, since the client needs the full number to know whether to ask
  // for more.
  result.totalMatches = static_cast<std::uint32_t>(matches.size());
  // Clamping makes a start past the end an empty page. With 10 matches, start 8 and count 5 give
  // the range 8 to 10, so 2 are returned of 10; start 20 gives 10 to 10 and returns none.
  const std::size_t first = std::min<std::size_t>(paging.start, matches.size());
  const std::size_t last =
      paging.count == 0 ? matches.size() : std::min<std::size_t>(matches.size(), first + std::size_t{paging.count});
  // A missing Filter argument is treated as a wish for all properties.
  DidlWriter writer(baseUrl, PropertyFilter(filter.value_or("*")));
  for (std::size_t i = first; i < last; ++i) writer.add(tree.at(matches[i]));
  result.numberReturned = static_cast<std::uint32_t>(last - first);
  result.result = writer.finish();
  return result;
}

}  // namespace

std::variant<DirectoryAnswer, UpnpError> browse(const MediaTree& tree, const BrowseRequest& request,
                                                const std::string& baseUrl) {
  if (!request.objectId || !request.browseFlag) return UpnpError{kInvalidArgs, "Invalid Args"};
  const auto paging = pagingOf(request.startingIndex, request.requestedCount);
  // Runs before the object lookup, so a bad index gives 402 even when the id is unknown too.
  // BrowseMetadata needs valid numbers as well, although it does not use them.
  if (const auto* error = std::get_if<UpnpError>(&paging)) return *error;
  const MediaObject* object = tree.find(*request.objectId);
  if (!object) return UpnpError{kNoSuchObject, "No such object"};
  if (*request.browseFlag == "BrowseMetadata") {
    // Counts on find returning a pointer to an element of objects(); a pointer to a copy would
    // make this subtraction meaningless.
    const auto index = static_cast<std::size_t>(object - tree.objects().data());
    // One object needs neither order nor page, so the sort criteria of the request are ignored
    // here, even malformed ones.
    return answer(tree, {index}, std::nullopt, Paging{}, request.filter, baseUrl);
  }
  if (*request.browseFlag != "BrowseDirectChildren") return UpnpError{kInvalidArgs, "Invalid Args"};
  return answer(tree, object->children, request.sortCriteria, std::get<Paging>(paging), request.filter, baseUrl);
}

std::variant<DirectoryAnswer, UpnpError> search(const MediaTree& tree, const SearchRequest& request,
                                                const std::string& baseUrl) {
  if (!request.containerId || !request.searchCriteria) return UpnpError{kInvalidArgs, "Invalid Args"};
  const auto paging = pagingOf(request.startingIndex, request.requestedCount);
  if (const auto* error = std::get_if<UpnpError>(&paging)) return *error;
  const MediaObject* container = tree.find(*request.containerId);
  if (!container) return UpnpError{kNoSuchObject, "No such object"};
  // The id exists but names an item, which has an error of its own, apart from an unknown id.
  if (!container->container) return UpnpError{kNoSuchContainer, "No such container"};
  const auto criteria = SearchCriteria::parse(*request.searchCriteria);
  if (!criteria) return UpnpError{kBadSearchCriteria, "Unsupported or invalid search criteria"};

  // Each video is found once: the lists that refer to the folders' items are searched only
  // when they are the container searched.
  std::vector<std::size_t> matches;
  // The stack is filled in reverse so that the first child is popped first. Children 3 and 7 are
  // pushed as 7, 3; then 3 and everything below it are visited before 7. The searched container
  // itself is not put in, so it is never among its own matches.
  std::vector<std::size_t> pending(container->children.rbegin(), container->children.rend());
  while (!pending.empty()) {
    const std::size_t index = pending.back();
    pending.pop_back();
    const MediaObject& object = tree.at(index);
    // Skips the list together with its contents. The test sees descendants only, so a search that
    // names one of these lists as its container still goes through it.
    if (object.container && object.parentId == kRootId &&
        (object.id == kAllVideosId || object.id == kRecentlyAddedId)) {
      continue;
    }
    // Containers can match as well as items, and the walk goes on below an object whether it
    // matched or not.
    if (criteria->matches(object)) matches.push_back(index);
    pending.insert(pending.end(), object.children.rbegin(), object.children.rend());
  }
  return answer(tree, std::move(matches), request.sortCriteria, std::get<Paging>(paging), request.filter, baseUrl);
}

}  // namespace corvanto::upnp
