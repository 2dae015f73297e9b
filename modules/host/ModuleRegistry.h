#pragma once

#include "Module.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace corvanto::host {

// The module classes known to the host, registered as their translation units load.
class ModuleRegistry {
 public:
  struct Entry {
    std::string className;
    std::function<std::unique_ptr<Module>()> make;
  };

  static void registerModule(std::string className, std::function<std::unique_ptr<Module>()> make);
  static std::vector<Entry> registeredModules();
};

template <typename ModuleClass>
struct ModuleRegistrar {
  explicit ModuleRegistrar(const char* className) {
    ModuleRegistry::registerModule(className, [] { return std::make_unique<ModuleClass>(); });
  }
};

}  // namespace corvanto::host

// Registers the class with the host when its translation unit is loaded.
#define CORVANTO_EXPORT_MODULE(ClassName)                                                   \
  [[maybe_unused]] static const ::corvanto::host::ModuleRegistrar<ClassName>                \
      corvantoModuleRegistrar##ClassName(#ClassName)
