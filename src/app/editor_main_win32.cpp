// vokra-editor on Windows: the program on the Win32 back end, working on
// the game files of GAME-DIR or of the current directory.
#include <string>
#include <vector>

#include "app/composition.h"
#include "app/editor_args.h"
#include "app/program_main.h"
#include "core/program.h"
#include "platform/win32/win32_platform.h"

int main(int argc, char** argv) {
  return vokra::GuardedMain("vokra-editor", [&] {
    // The arguments as UTF-8, as the rest of the program's text: argv is in
    // the code page and loses what it cannot show.
    std::vector<std::string> words =
        vokra::platform::os::ProgramArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    if (const auto code = vokra::HandleEditorArguments(
            static_cast<int>(words.size()), pointers.data()))
      return *code;
    vokra::RegisterEditorModes();
    const auto platform = vokra::platform::CreateWin32Platform();
    return vokra::RunProgram(*platform);
  });
}
