#pragma once

namespace corvanto::app {

// The process: reads the command line, brings up the AppDelegate, runs the bundle on the GLib
// main loop until host.exit, SIGINT or SIGTERM, tears the modules down; answers the exit status.
int CorvantoApplicationMain(int argc, char** argv);

}  // namespace corvanto::app
