// vokra: what a modder does with the game's files that is not a key of the
// editor, from a terminal or a script.
#include <span>
#include <string>
#include <vector>

#include "app/program_main.h"
#include "app/vokra_cli.h"
#include "platform/os_services.h"

int main(int argc, char** argv) {
  return vokra::GuardedMain("vokra", [&] {
    vokra::platform::os::UseBinaryStandardStreams();
    const std::vector<std::string> args =
        vokra::platform::os::ProgramArguments(argc, argv);
    const std::span<const std::string> words(args);
    return vokra::cli::RunCommandLine(
        vokra::cli::ParseCommandLine(words.empty() ? words : words.subspan(1)));
  });
}
