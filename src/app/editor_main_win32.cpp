// vokra-editor on Windows: the program on the Win32 back end. It works on
// the game files of the current directory.
#include "app/composition.h"
#include "core/program.h"
#include "platform/win32/win32_platform.h"

int main() {
  vokra::RegisterEditorModes();
  const auto platform = vokra::platform::CreateWin32Platform();
  return vokra::RunProgram(*platform);
}
