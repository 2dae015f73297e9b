#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvanto::testing {

// The text's lines, without their line ends.
std::vector<std::string> linesOf(const std::string& text);

// Waits until the file holds `count` lines; answers the lines it holds then.
std::vector<std::string> waitForLines(const std::filesystem::path& path, size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Hides the system's applications from programs run with `environment`: its XDG_DATA_DIRS then
// holds only the MIME database, the settings schemas and the icons.
void hideSystemApplications(std::map<std::string, std::string>& environment, const std::filesystem::path& scratch);

// A desktop with no application but a recorder (the system's are hidden), which is the default application
// for `types` (MIME types or x-scheme-handler/...), appends every argument it is given as a line
// to `launched`. Changes `environment` (from GuiSession::environment()) accordingly.
void installRecorder(std::map<std::string, std::string>& environment, const std::filesystem::path& scratch,
                     const std::vector<std::string>& types, const std::filesystem::path& launched);

// Takes the recorder away again, leaving the desktop with no default application.
void removeRecorder(const std::map<std::string, std::string>& environment);

// The program that owns org.freedesktop.FileManager1 on the session bus for a test: run it with
// python3 and a record file; it prints "ready" once it owns the name, and appends
// "ShowItems URI" to the record for every URI it is asked to show.
inline const char* fileManagerScript() { return CORVANTO_TEST_SUPPORT_SCRIPTS "/file_manager.py"; }

}  // namespace corvanto::testing
