/*
 * Hands the command line to RunScript and returns its status.
 */
#include "app/script_runner.h"

int main(int argc, char** argv) { return vokra::RunScript(argc, argv); }
