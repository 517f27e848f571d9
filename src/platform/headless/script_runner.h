#pragma once

namespace vokra::platform {

// The vokra-script program: returns its exit status.
int RunScript(int argc, char** argv);

}  // namespace vokra::platform
