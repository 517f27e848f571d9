// vokra-script: the whole program on the headless back end, driven by a
// script of key, mouse, wait and shot commands.
#pragma once

namespace vokra {

// The vokra-script program: returns its exit status.
int RunScript(int argc, char** argv);

}  // namespace vokra
