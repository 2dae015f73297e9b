/*
 * Builds the XML that introduces the server to its clients and supplies the identity that goes
 * into it. The description is put together as text from fixed parts, with the three values given
 * by the caller escaped on the way in. The identity is read from a file when a valid one is there;
 * otherwise it is made at random and must be saved before it is handed out.
 */
#include "DeviceDescription.h"

#include "Didl.h"

#include "platform/foundation/FileManager.h"

#include <glib.h>

#include <regex>

namespace corvanto::upnp {

namespace {

// The icons are square, so one side serves as width and height. Type and file name are inserted
// unescaped, which fits the literals passed below but not arbitrary text.
std::string icon(const char* type, int side, const char* file) {
  const std::string size = std::to_string(side);
  return std::string("<icon><mimetype>") + type + "</mimetype><width>" + size + "</width><height>" + size +
         "</height><depth>24</depth><url>/" + file + "</url></icon>";
}

// One name yields three paths: "ContentDirectory" gives /ContentDirectory.xml,
// /control/ContentDirectory and /event/ContentDirectory. The HTTP side has to serve the same
// paths, so a name changes in both places.
std::string service(const std::string& type, const std::string& id, const std::string& name) {
  return "<service><serviceType>" + type + "</serviceType><serviceId>" + id + "</serviceId><SCPDURL>/" + name +
         ".xml</SCPDURL><controlURL>/control/" + name + "</controlURL><eventSubURL>/event/" + name +
         "</eventSubURL></service>";
}

std::string escaped(const std::string& text) {
  std::string out;
  appendEscaped(out, text);
  return out;
}

}  // namespace

// The URLs carry no host: a client resolves them against the address it fetched this text from, so
// the description stays valid when the server's address changes.
std::string deviceDescription(const std::string& friendlyName, const std::string& udn, const std::string& version) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<root xmlns=\"urn:schemas-upnp-org:device-1-0\" xmlns:dlna=\"urn:schemas-dlna-org:device-1-0\" "
         "xmlns:sec=\"http://www.sec.co.kr/dlna\">"
         "<specVersion><major>1</major><minor>0</minor></specVersion><device>"
         "<deviceType>urn:schemas-upnp-org:device:MediaServer:1</deviceType>"
         "<friendlyName>" + escaped(friendlyName) + "</friendlyName>"
         "<manufacturer>Corvanto</manufacturer>"
         "<modelDescription>Corvanto media server</modelDescription>"
         "<modelName>Corvanto</modelName>"
         "<modelNumber>" + escaped(version) + "</modelNumber>"
         "<UDN>" + escaped(udn) + "</UDN>"
         "<dlna:X_DLNADOC>DMS-1.50</dlna:X_DLNADOC>"
         "<sec:ProductCap>smi,DCM10,getMediaInfo.sec,getCaptionInfo.sec</sec:ProductCap>"
         "<iconList>" + icon("image/png", 48, "icon-48.png") + icon("image/png", 120, "icon-120.png") +
         icon("image/jpeg", 48, "icon-48.jpg") + icon("image/jpeg", 120, "icon-120.jpg") + "</iconList>"
         "<serviceList>" +
         service("urn:schemas-upnp-org:service:ContentDirectory:1", "urn:upnp-org:serviceId:ContentDirectory",
                 "ContentDirectory") +
         service("urn:schemas-upnp-org:service:ConnectionManager:1", "urn:upnp-org:serviceId:ConnectionManager",
                 "ConnectionManager") +
         service("urn:microsoft.com:service:X_MS_MediaReceiverRegistrar:1",
                 "urn:microsoft.com:serviceId:X_MS_MediaReceiverRegistrar", "X_MS_MediaReceiverRegistrar") +
         "</serviceList></device></root>\n";
}

std::optional<std::string> lastingUdn(const std::string& path) {
  // Compiled once, on the first call. It accepts lower-case hex digits only, the form in which
  // GLib writes its random UUIDs.
  static const std::regex kUdn("uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  if (const auto kept = foundation::FileManager::contentsAtPath(path)) {
    // The first line alone counts; without a newline, find gives npos and substr takes the whole
    // file.
    const std::string udn = kept->substr(0, kept->find('\n'));
    // The whole line must match. An empty or damaged file falls through and is overwritten with a
    // new identity.
    if (std::regex_match(udn, kUdn)) return udn;
  }
  gchar* uuid = g_uuid_string_random();
  const std::string udn = std::string("uuid:") + uuid;
  g_free(uuid);
  // A UDN that could not be saved would differ after the next start and make clients see another
  // server, so none is returned.
  if (!foundation::FileManager::writeContentsAtomically(path, udn + "\n")) return std::nullopt;
  return udn;
}

}  // namespace corvanto::upnp
