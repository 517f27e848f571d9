// vokra-editor on Windows: the program on the Win32 back end, working on
// the game files of GAME-DIR or of the current directory.
#include "app/composition.h"
#include "app/editor_args.h"
#include "app/program_main.h"
#include "core/program.h"
#include "platform/win32/win32_platform.h"

int main(int argc, char** argv) {
  return vokra::GuardedMain("vokra-editor", [&] {
    if (const auto code = vokra::HandleEditorArguments(argc, argv))
      return *code;
    vokra::RegisterEditorModes();
    const auto platform = vokra::platform::CreateWin32Platform();
    return vokra::RunProgram(*platform);
  });
}
