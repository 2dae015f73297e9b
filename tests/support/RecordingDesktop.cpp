/*
 * Builds a small desktop out of files that programs find through the XDG variables in the caller's
 * environment map. installRecorder first hides the system's applications, then writes a shell
 * script, a desktop entry that runs it and a mimeapps.list that names the entry as default. A test
 * can then poll the script's output file with waitForLines, and removeRecorder deletes the entry
 * and the defaults but leaves the script.
 */
#include "RecordingDesktop.h"

#include "TempDirectory.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace corvanto::testing {

namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  // A last line without a line end counts too: "a\nb" gives two lines, "a\n" one and empty text
  // none.
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

std::vector<std::string> waitForLines(const fs::path& path, size_t count, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (linesOf(readFile(path)).size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Reads the file afresh, so the answer may hold fewer than `count` lines after a timeout, or
  // more if the writer went on.
  return linesOf(readFile(path));
}

void hideSystemApplications(std::map<std::string, std::string>& environment, const fs::path& scratch) {
  const fs::path dataDirs = scratch / "data-dirs";
  // Creating a link that exists would throw, so a later call with the same scratch folder skips
  // this step once the mime link resolves.
  if (!fs::exists(dataDirs / "mime")) {
    fs::create_directories(dataDirs);
    // GTK's dialogs need the settings schemas and the icon theme as well.
    for (const char* shared : {"mime", "glib-2.0", "icons"}) {
      fs::create_directory_symlink(fs::path("/usr/share") / shared, dataDirs / shared);
    }
  }
  environment["XDG_DATA_DIRS"] = dataDirs.string();
}

void installRecorder(std::map<std::string, std::string>& environment, const fs::path& scratch,
                     const std::vector<std::string>& types, const fs::path& launched) {
  hideSystemApplications(environment, scratch);

  const fs::path recorder = scratch / "recorder.sh";
  std::ofstream(recorder) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << launched.string()
                          << "'; done\n";
  fs::permissions(recorder, fs::perms::owner_all);
  std::string mimeTypes;
  std::string defaults = "[Default Applications]\n";
  for (const auto& type : types) {
    // For a/b and c/d this builds "a/b;c/d;" for the desktop entry and one "=recorder.desktop"
    // line each for the defaults.
    mimeTypes += type + ";";
    defaults += type + "=recorder.desktop\n";
  }
  const fs::path applications = fs::path(environment.at("XDG_DATA_HOME")) / "applications";
  fs::create_directories(applications);
  std::ofstream(applications / "recorder.desktop") << "[Desktop Entry]\nType=Application\nName=Recorder\n"
                                                   << "Exec=" << recorder.string() << " %u\n"
                                                   << "MimeType=" << mimeTypes << "\n";
  // Unlike the applications folder, the config folder is not created here and must already exist.
  std::ofstream(fs::path(environment.at("XDG_CONFIG_HOME")) / "mimeapps.list") << defaults;
}

void removeRecorder(const std::map<std::string, std::string>& environment) {
  fs::remove(fs::path(environment.at("XDG_CONFIG_HOME")) / "mimeapps.list");
  fs::remove(fs::path(environment.at("XDG_DATA_HOME")) / "applications/recorder.desktop");
}

}  // namespace corvanto::testing
