#pragma once

#include "MediaTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace corvanto::upnp {

// A ContentDirectory action's arguments as the SOAP body gave them; absent when missing.
using Argument = std::optional<std::string>;

struct BrowseRequest {
  Argument objectId;
  Argument browseFlag;
  Argument filter;
  Argument startingIndex;
  Argument requestedCount;
  Argument sortCriteria;
};

struct SearchRequest {
  Argument containerId;
  Argument searchCriteria;
  Argument filter;
  Argument startingIndex;
  Argument requestedCount;
  Argument sortCriteria;
};

struct DirectoryAnswer {
  std::string result;
  std::uint32_t numberReturned = 0;
  std::uint32_t totalMatches = 0;
};

// A UPnP error: its code and description as the control answer carries them.
struct UpnpError {
  int code = 0;
  std::string description;
};

inline constexpr int kInvalidArgs = 402;
inline constexpr int kNoSuchObject = 701;
inline constexpr int kBadSearchCriteria = 708;
inline constexpr int kBadSortCriteria = 709;
inline constexpr int kNoSuchContainer = 710;

// Browse and Search over one tree: every link names `baseUrl`. A RequestedCount of 0 asks for
// every match, and every match is answered, however many.
std::variant<DirectoryAnswer, UpnpError> browse(const MediaTree& tree, const BrowseRequest& request,
                                                const std::string& baseUrl);
std::variant<DirectoryAnswer, UpnpError> search(const MediaTree& tree, const SearchRequest& request,
                                                const std::string& baseUrl);

inline constexpr const char* kSearchCapabilities = "@id,@parentID,@refID,upnp:class,dc:title,dc:date,res@size";
inline constexpr const char* kSortCapabilities = "dc:title,dc:date,upnp:class";

}  // namespace corvanto::upnp
