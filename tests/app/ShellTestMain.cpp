#include "app/ApplicationMain.h"

// corvanto with the test-only probe linked in.
int main(int argc, char** argv) { return corvanto::app::CorvantoApplicationMain(argc, argv); }
