#pragma once

#include "MediaTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corvanto::upnp {

// The properties a Browse or Search asked for. "*" asks for all; so does an empty filter, as
// some TVs send one and then find nothing to play. The required ones are always written.
class PropertyFilter {
 public:
  explicit PropertyFilter(std::string_view filter);
  bool wants(std::string_view property) const;

 private:
  bool all_ = false;
  std::vector<std::string> properties_;
};

// Writes DIDL-Lite for TVs: every link names `baseUrl` ("http://<address>:<port>", the
// interface the request came in on), every text is escaped once and made valid UTF-8.
class DidlWriter {
 public:
  DidlWriter(std::string baseUrl, PropertyFilter filter);

  void add(const MediaObject& object);
  // The document; the writer is spent.
  std::string finish();

 private:
  void addContainer(const MediaObject& object);
  void addItem(const MediaObject& object);

  const std::string baseUrl_;
  const PropertyFilter filter_;
  std::string out_;
};

// Text as XML character data or an attribute value: markup escaped, bytes that are not UTF-8
// and characters XML forbids each written as U+FFFD.
void appendEscaped(std::string& out, std::string_view text);

// "YYYY-MM-DDTHH:MM:SS" in UTC, as dc:date has it.
std::string dateText(std::int64_t seconds);

// "H:MM:SS.mmm", as res@duration has it.
std::string durationText(double seconds);

}  // namespace corvanto::upnp
