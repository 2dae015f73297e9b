/*
 * Keeps one process-wide list of module class names and factories, filled by registrars during
 * static initialisation and handed out as a copy. One mutex guards both.
 */
#include "ModuleRegistry.h"

#include <mutex>

namespace corvanto::host {
namespace {

// A function-local static is built on first use, so a registrar in another translation unit can
// lock it whatever the load order.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<ModuleRegistry::Entry>& entries() {
  static std::vector<ModuleRegistry::Entry> registered;
  return registered;
}

}  // namespace

void ModuleRegistry::registerModule(std::string className,
                                    std::function<std::unique_ptr<Module>()> make) {
  std::lock_guard lock(registryMutex());
  entries().push_back({std::move(className), std::move(make)});
}

// The copy is made before the lock is released, so callers may run the factories without holding
// it.
std::vector<ModuleRegistry::Entry> ModuleRegistry::registeredModules() {
  std::lock_guard lock(registryMutex());
  return entries();
}

}  // namespace corvanto::host
