#pragma once

#include <optional>
#include <string>

namespace corvanto::appkit {

// A window's frame as it was left, in application pixels: AppKit keeps it in the user's
// defaults under the window's autosave name; here a small file per name in the application's
// data folder.
struct SavedFrame {
  int x = 0, y = 0, width = 0, height = 0;
  bool maximized = false;
};

std::optional<SavedFrame> loadFrame(const std::string& name);
// Answers whether the frame is kept; a failure is logged, as losing it costs only a placement.
bool saveFrame(const std::string& name, const SavedFrame& frame);

}  // namespace corvanto::appkit
