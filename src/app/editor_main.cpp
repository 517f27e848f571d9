// vokra-editor: the program on the SDL back end. It reads no command line;
// it works on the game files of the current directory.
#include "platform/sdl/sdl_platform.h"
#include "shell/program.h"

int main() {
  const auto platform = vokra::platform::CreateSdlPlatform();
  return vokra::RunProgram(*platform);
}
