#include "HostName.h"

#include "Path.h"

#include <unistd.h>

#include <climits>

namespace corvanto::foundation {

std::string hostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::vector<std::string> namesOfThisComputer() {
  const std::string name = lowercasedASCII(hostName());
  // A host name given with its domain is also reached by its first label over multicast DNS.
  const std::string label = name.substr(0, name.find('.'));
  std::vector<std::string> names{name, label + ".local", "localhost"};
  if (label != name) names.push_back(label);
  return names;
}

}  // namespace corvanto::foundation
