/*
 * Runs RunScript under GuardedMain, so an uncaught exception becomes status 1.
 */
#include "app/program_main.h"
#include "app/script_runner.h"

int main(int argc, char** argv) {
  return vokra::GuardedMain("vokra-script",
                            [&] { return vokra::RunScript(argc, argv); });
}
