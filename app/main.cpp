/*
 * Calls returnFreedMemoryPromptly first, then exits with the application's status.
 */
#include "ApplicationMain.h"

#include "platform/foundation/Memory.h"

int main(int argc, char** argv) {
  corvanto::foundation::returnFreedMemoryPromptly();
  return corvanto::app::CorvantoApplicationMain(argc, argv);
}
