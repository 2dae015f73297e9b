#pragma once

#include <functional>
#include <string>

typedef struct _GApplication GApplication;

namespace corvanto::appkit {

// One running copy of the application on the desktop, as Linux desktops know it: a GApplication
// that owns the application id on the session bus. A second start asks the running copy to show
// itself rather than opening a window of its own; macOS's Launch Services does this for an app.
class ApplicationInstance {
 public:
  // Owns the id for this process; `activated` runs on the main thread whenever another start
  // asks. Without a session bus the process runs alone and hears nothing.
  ApplicationInstance(const std::string& id, std::function<void()> activated);
  ~ApplicationInstance();
  ApplicationInstance(const ApplicationInstance&) = delete;
  ApplicationInstance& operator=(const ApplicationInstance&) = delete;

  // Whether this process owns the id, so that another start reaches it.
  bool ownsId() const;

  // Asks the copy that owns the id to show itself; false when no copy owns it (or there is no
  // session bus), and nothing was asked.
  static bool activateRunning(const std::string& id);

 private:
  GApplication* application_ = nullptr;
  std::function<void()> activated_;
};

}  // namespace corvanto::appkit
