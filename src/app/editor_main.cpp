// vokra-editor: the program on the SDL back end. It reads no command line;
// it works on the game files of the current directory. (The one argument it
// knows is the crash report's own, given when it shows a crash's box.)
#include <cstring>

#include "app/composition.h"
#include "core/program.h"
#include "platform/sdl/sdl_platform.h"

int main(int argc, char** argv) {
  if (argc == 3 &&
      std::strcmp(argv[1], vokra::platform::kCrashBoxArgument) == 0)
    return vokra::platform::ShowCrashBox(argv[2]);
  vokra::RegisterEditorModes();
  const auto platform = vokra::platform::CreateSdlPlatform();
  return vokra::RunProgram(*platform);
}
