/*
 * Checks the text written for one argument of a desktop entry's Exec line, first against a table
 * of exact spellings and then by a real launch through GLib. The second test writes a small
 * script, builds an entry from the escaped path and argument, launches it and compares what the
 * script recorded with the originals. Together they cover both the expected spelling and whether
 * GLib's reader undoes it.
 */
#include "platform/foundation/DesktopEntry.h"

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDirectory.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace corvanto::foundation {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two layers of escaping apply. Exec quoting puts a backslash before a double quote, backtick,
// dollar sign or backslash, and the key file's string rules then double each backslash. So "$"
// becomes two backslashes and "$", and one backslash becomes four. A tab, newline or carriage
// return needs only the second layer, hence its single backslash. An empty argument becomes a pair
// of quotes, so that it still counts as an argument.
TEST(DesktopEntryExec, QuotesEscapesAndDoublesPercent) {
  const struct {
    const char* argument;
    const char* written;
  } cases[] = {
      {"/usr/bin/corvanto", R"("/usr/bin/corvanto")"},
      {"/opt/My App/bin/corvanto", R"("/opt/My App/bin/corvanto")"},
      {R"(/opt/say "hi"/x)", R"("/opt/say \\"hi\\"/x")"},
      {"/opt/$HOME/x", R"("/opt/\\$HOME/x")"},
      {"/opt/`id`/x", R"("/opt/\\`id\\`/x")"},
      {R"(/opt/back\slash/x)", R"("/opt/back\\\\slash/x")"},
      {"/opt/100%/%u", R"("/opt/100%%/%%u")"},
      {"/opt/it's ~ <a|b> & c; *?#()/x", R"("/opt/it's ~ <a|b> & c; *?#()/x")"},
      {"/opt/tab\there/new\nline\rcr", R"("/opt/tab\there/new\nline\rcr")"},
      {"/home/J\xC3\xB6rg/\xE2\x9C\x93", "\"/home/J\xC3\xB6rg/\xE2\x9C\x93\""},
      {"", R"("")"},
  };
  for (const auto& [argument, written] : cases) {
    EXPECT_EQ(desktopEntryExecArgument(argument), written) << argument;
  }
  // Other control characters, DEL and bytes that are not valid UTF-8, including a sequence cut
  // short, give no value instead of an altered path.
  for (const char* unwritable : {"/opt/\x01/x", "/opt/\x7f", "/opt/\xff\xfe", "/opt/\xC3"}) {
    EXPECT_EQ(desktopEntryExecArgument(unwritable), std::nullopt) << unwritable;
  }
}

// GLib's launcher reads the entry and starts the program with its argument, both awkward: they
// must arrive as written. GLib looks for the program before it undoes "%%", so a program path
// with "%" is tried only as an argument.
TEST(DesktopEntryExec, GLibLaunchesTheProgramWithTheWrittenPathAndArgument) {
  testing::TempDirectory temp;
  // No session bus to tell of the launch.
  testing::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  const fs::path record = temp.path() / "ran";
  for (const std::string text : {"plain", "My App", R"(say "hi")", "$HOME", "`id`", R"(back\slash)", "100%u %f",
                                 "it's ~ <a|b> & c; *?#()", "tab\there", "new\nline", "J\xC3\xB6rg", ""}) {
    const fs::path folder = text.find('%') == std::string::npos ? temp.path() / text : temp.path() / "percent";
    const fs::path program = folder / "program";
    fs::create_directories(folder);
    // The script writes its own path and first argument to a ".part" file and renames it, so the
    // record appears under its final name only when complete and the polling below cannot read
    // half of it.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s' \"$0\" \"$1\" > '" << record.string() << ".part'\nmv '"
                           << record.string() << ".part' '" << record.string() << "'\n";
    fs::permissions(program, fs::perms::owner_all);
    const auto execProgram = desktopEntryExecArgument(program.string());
    const auto execArgument = desktopEntryExecArgument(text);
    ASSERT_TRUE(execProgram && execArgument) << text;

    const std::string entry = "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + *execProgram + " " +
                              *execArgument + "\n";
    GKeyFile* file = g_key_file_new();
    ASSERT_TRUE(g_key_file_load_from_data(file, entry.data(), entry.size(), G_KEY_FILE_NONE, nullptr)) << entry;
    GDesktopAppInfo* info = g_desktop_app_info_new_from_keyfile(file);
    g_key_file_unref(file);
    ASSERT_NE(info, nullptr) << entry;
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, &error)) << (error ? error->message : "");
    g_clear_error(&error);
    g_object_unref(info);

    // The launch returns without waiting for the script to end, so the test polls for the record,
    // at most 10 s for each text.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    // For "My App" the record must read as the script's full path, a bar and "My App", with
    // nothing split at the blank.
    EXPECT_EQ(testing::readFile(record), program.string() + "|" + text) << entry;
    // Without this the next round would find the old record at once and compare it with the wrong
    // text.
    fs::remove(record);
  }
}

}  // namespace
}  // namespace corvanto::foundation
