#pragma once

#include "tests/support/TempDirectory.h"

#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace corvanto::testing {

// The script's views of the app `pid`, as its test hook writes them to `file` (the app runs with
// CORVANTO_VIEW_TREE=file and writes at SIGUSR2); null when nothing is written within the
// timeout, or once `gaveUp` says the app can no longer write.
inline nlohmann::json readViewTree(pid_t pid, const std::filesystem::path& file, std::chrono::milliseconds timeout,
                                   const std::function<bool()>& gaveUp = {}) {
  std::filesystem::remove(file);
  ::kill(pid, SIGUSR2);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!std::filesystem::exists(file)) {
    if (std::chrono::steady_clock::now() > deadline || (gaveUp && gaveUp())) return nlohmann::json();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nlohmann::json::parse(readFile(file), nullptr, false);
}

// Each view of the tree, from the root down; none of a tree that is no object.
inline void forEachView(const nlohmann::json& tree, const std::function<void(const nlohmann::json&)>& visit) {
  if (!tree.is_object()) return;
  visit(tree);
  for (const auto& child : tree.value("children", nlohmann::json::array())) forEachView(child, visit);
}

}  // namespace corvanto::testing
