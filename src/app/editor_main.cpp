// vokra-editor: the program on the SDL back end, working on the game files
// of GAME-DIR or of the current directory. (One more argument is internal:
// the crash handler's, given when a fresh image shows a crash's box.)
#include <cstdio>
#include <cstring>
#include <string>

#include "app/composition.h"
#include "app/editor_args.h"
#include "app/program_main.h"
#include "core/program.h"
#include "platform/sdl/sdl_platform.h"

namespace {

int Run(int argc, char** argv) {
  if (argc == 3 &&
      std::strcmp(argv[1], vokra::platform::kCrashBoxArgument) == 0)
    return vokra::platform::ShowCrashBox(argv[2]);
  if (const auto code = vokra::HandleEditorArguments(argc, argv)) return *code;
  vokra::RegisterEditorModes();
  std::string noDisplay;
  const auto platform = vokra::platform::CreateSdlPlatform(noDisplay);
  if (!platform) {
    std::fprintf(stderr, "vokra-editor: no display: %s\n", noDisplay.c_str());
    return 1;
  }
  return vokra::RunProgram(*platform);
}

}  // namespace

int main(int argc, char** argv) {
  return vokra::GuardedMain("vokra-editor", [&] { return Run(argc, argv); });
}
