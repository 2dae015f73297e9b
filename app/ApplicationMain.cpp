#include "ApplicationMain.h"

#include "AppDelegate.h"
#include "DataFolderLock.h"
#include "MainInterface.h"

#include "modules/host/BundleLocator.h"
#include "modules/host/RootView.h"
#include "modules/host/views/ViewHost.h"
#include "platform/appkit/ApplicationInstance.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileManager.h"

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvanto::app {
namespace {

constexpr const char* kUsage =
    "usage: corvanto [--headless | --background] [--bundle FILE] [-- ARGS...]\n"
    "\n"
    "Serves the videos of this computer to the TVs and phones on the local network.\n"
    "\n"
    "  --headless     run without a window\n"
    "  --background   serve without showing the window; starting corvanto again shows it\n"
    "  --bundle FILE  run this script bundle instead of the bundled main.jsbundle\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "  -- ARGS...     arguments for the bundle (host.argv); the bundled one takes the video\n"
    "                 folders, --no-announce, --no-upnp (no sharing with TVs) and\n"
    "                 --rescan SECONDS\n";

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool background = false;
  std::optional<std::string> bundle;
  std::vector<std::string> scriptArguments;
  std::optional<std::string> fault;
};

CommandLine parse(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--") {
      line.scriptArguments.assign(argv + i + 1, argv + argc);
      break;
    }
    if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (argument == "--headless") {
      line.headless = true;
    } else if (argument == "--background") {
      line.background = true;
    } else if (argument == "--bundle") {
      if (i + 1 == argc) {
        line.fault = "--bundle needs a file";
        break;
      }
      line.bundle = argv[++i];
    } else if (argument.rfind("--bundle=", 0) == 0) {
      line.bundle = argument.substr(9);
    } else {
      line.fault = "unknown argument " + argument;
      break;
    }
  }
  return line;
}

struct MainLoop {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  int status = 0;
  bool ended = false;

  ~MainLoop() { g_main_loop_unref(loop); }
  void end(int exitStatus) {
    status = exitStatus;
    ended = true;
    g_main_loop_quit(loop);
  }
};

// The orderly end joins every server worker, and a worker stuck in a read (a hung network file
// system, say) would hold the process for good. Once a termination signal has asked for the end,
// the process leaves with status 0 after this long whatever is still running, so it always ends
// within 2 s of the signal.
constexpr auto kOrderlyEndGrace = std::chrono::milliseconds(1500);

// The name the library window's place and size are kept under.
constexpr const char* kWindowFrameName = "library";

void leaveIfTheEndHangs() {
  static std::once_flag armed;
  std::call_once(armed, [] {
    std::thread([] {
      std::this_thread::sleep_for(kOrderlyEndGrace);
      std::fflush(nullptr);
      ::_exit(0);
    }).detach();
  });
}

gboolean onTerminationSignal(gpointer data) {
  leaveIfTheEndHangs();
  static_cast<MainLoop*>(data)->end(0);
  return G_SOURCE_CONTINUE;
}

gboolean onTerminationSignalWithWindow(gpointer data) {
  leaveIfTheEndHangs();
  static_cast<appkit::Application*>(data)->terminate(nullptr);
  return G_SOURCE_CONTINUE;
}

// A hook for tests: with CORVANTO_VIEW_TREE naming a file, SIGUSR2 writes the script's views
// there as JSON (whole, through a rename), so a test reads what the window shows, not pixels.
// SIGUSR1 is JavaScriptCore's, for stopping threads to collect.
struct ViewTreeHook {
  const host::views::ViewHost& views;
  std::string file;
};

gboolean onViewTreeSignal(gpointer data) {
  const auto* hook = static_cast<const ViewTreeHook*>(data);
  const std::string tree = hook->views.describeTree().dump(-1, ' ', false, foundation::Value::error_handler_t::replace);
  std::error_code error;
  if (!foundation::FileManager::writeContentsAtomically(hook->file, tree, &error)) {
    std::cerr << "corvanto: cannot write the view tree to " << hook->file << ": " << error.message() << "\n";
  }
  return G_SOURCE_CONTINUE;
}

// Runs the bundle with no window until host.exit, SIGINT or SIGTERM.
int runHeadless(const CommandLine& line) {
  MainLoop mainLoop;
  const guint signalSources[] = {g_unix_signal_add(SIGINT, &onTerminationSignal, &mainLoop),
                                 g_unix_signal_add(SIGTERM, &onTerminationSignal, &mainLoop)};
  int status;
  {
    AppDelegate delegate;
    delegate.awakeFromNib();
    host::ScriptHost::Options options{line.scriptArguments, true, [&mainLoop](int code) { mainLoop.end(code); }};
    if (auto failure = delegate.startScript(std::move(options))) {
      std::cerr << "corvanto: " << *failure << "\n";
      status = 1;
    } else {
      if (!mainLoop.ended) g_main_loop_run(mainLoop.loop);
      status = mainLoop.status;
    }
  }
  for (guint source : signalSources) g_source_remove(source);
  return status;
}

// Brings the main interface up and runs the bundle in it until terminate (the window closed,
// SIGINT, SIGTERM) or host.exit. A bundle that cannot run leaves a message in the window.
int runWithWindow(const CommandLine& line) {
  // Outlives the interface, whose script host draws into it until it goes.
  host::views::ViewHost views;
  MainInterface interface;
  appkit::Application& application = interface.application();
  std::vector<guint> signalSources = {g_unix_signal_add(SIGINT, &onTerminationSignalWithWindow, &application),
                                      g_unix_signal_add(SIGTERM, &onTerminationSignalWithWindow, &application)};
  std::optional<ViewTreeHook> viewTreeHook;
  if (const char* file = std::getenv("CORVANTO_VIEW_TREE"); file && *file) {
    viewTreeHook.emplace(ViewTreeHook{views, file});
    signalSources.push_back(g_unix_signal_add(SIGUSR2, &onViewTreeSignal, &*viewTreeHook));
  }
  // The one copy on this desktop: a second start shows this window.
  const appkit::ApplicationInstance instance(foundation::kBundleIdentifier,
                                             [&interface] { interface.window().makeKeyAndOrderFront(nullptr); });
  host::ScriptHost::Options options{line.scriptArguments, false, [&application](int code) { application.stop(code); }};
  if (host::RootView* rootView = interface.scriptRootView()) {
    views.attachTo(*rootView);
    options.views = &views;
  }
  const auto failure = interface.delegate().startScript(std::move(options));
  if (failure) {
    std::cerr << "corvanto: " << *failure << "\n";
    if (host::RootView* rootView = interface.scriptRootView()) {
      rootView->showMessage("Corvanto could not start its interface.", *failure);
    }
  }
  // Where the person left it, else in the middle of the screen.
  if (!interface.window().setFrameUsingName(kWindowFrameName)) interface.window().center();
  interface.window().setFrameAutosaveName(kWindowFrameName);
  application.setReachableAgain(instance.ownsId());
  if (line.background && application.isReachableAgain()) {
    std::cout << "Serving in the background: start corvanto again to show the window" << std::endl;
  } else {
    // Without a session bus nothing could show a window kept out of sight.
    if (line.background) std::cerr << "corvanto: no session bus to show the window later; showing it now\n";
    interface.window().makeKeyAndOrderFront(nullptr);
  }
  const int status = application.run();
  for (guint source : signalSources) g_source_remove(source);
  return failure ? 1 : status;
}

}  // namespace

int CorvantoApplicationMain(int argc, char** argv) {
  const CommandLine line = parse(argc, argv);
  if (line.fault) {
    std::cerr << "corvanto: " << *line.fault << "\n" << kUsage;
    return 2;
  }
  if (line.help) {
    std::cout << kUsage;
    return 0;
  }
  if (line.version) {
    std::cout << "corvanto " << CORVANTO_VERSION << "\n";
    return 0;
  }
  if (line.bundle) host::BundleLocator::sharedSettings().setJsLocation(line.bundle);
  std::string refusal;
  const auto dataFolderLock = lockDataFolder(refusal);
  if (!dataFolderLock) {
    if (line.background) {
      std::cout << "corvanto: already running\n";
      return 0;
    }
    // Started again for its window: the running Corvanto shows its own.
    if (!line.headless && appkit::ApplicationInstance::activateRunning(foundation::kBundleIdentifier)) {
      std::cout << "corvanto: already running; its window is shown\n";
      return 0;
    }
    std::cerr << "corvanto: " << refusal << "\n";
    return 1;
  }

  // Made here, on the main thread, before any module queue can post to it first.
  dispatch::mainQueue();
  if (line.headless) return runHeadless(line);
  // GTK names the X window class after the program: the desktop finds the entry
  // com.kesti.corvanto.desktop (and its icon) for our windows by that name.
  g_set_prgname(foundation::kBundleIdentifier);
  if (!appkit::Application::openDisplay()) {
    std::cerr << "corvanto: no display; running headless\n";
    return runHeadless(line);
  }
  return runWithWindow(line);
}

}  // namespace corvanto::app
