#include "ApplicationMain.h"

int main(int argc, char** argv) { return corvanto::app::CorvantoApplicationMain(argc, argv); }
