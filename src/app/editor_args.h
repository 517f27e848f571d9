// The editor's command line, the same on every system: --png, --watch,
// GAME-DIR, --help, --version.
#pragma once

#include <optional>

namespace vokra {

// Handles the arguments: enters GAME-DIR when one is given. An exit code
// when the program ends here (help, version, a wrong argument, a directory
// it cannot enter); nothing when the editor is to run.
std::optional<int> HandleEditorArguments(int argc, char** argv);

}  // namespace vokra
