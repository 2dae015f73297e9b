#pragma once

#include <functional>
#include <string>

namespace corvanto::appkit {

// The desktop's file manager and default applications, as the workspace offers them, over GIO
// and the session bus. Each call returns at once; its completion runs later on the main
// context (the main queue's) with whether the desktop did what was asked.
class Workspace {
 public:
  using Completion = std::function<void(bool succeeded)>;

  // Reveals the item in the desktop's file manager (org.freedesktop.FileManager1.ShowItems with
  // the item's file URI). When no file manager answers, opens `rootFolder` (the item's parent
  // folder when empty) with its default application instead.
  static void selectFile(const std::string& path, const std::string& rootFolder, Completion completion);
  // Opens the file or folder with its default application.
  static void openFile(const std::string& path, Completion completion);
  // Opens the URL with the default application for its scheme (for a file URL, for the file).
  static void openURL(const std::string& url, Completion completion);
};

}  // namespace corvanto::appkit
