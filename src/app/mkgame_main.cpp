// vokra-mkgame DIR: writes a complete demo game directory into DIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/program_main.h"
#include "app/version.h"
#include "base/files.h"
#include "mkgame/mkgame.h"
#include "platform/os_services.h"

namespace {

constexpr const char kUsage[] =
    "usage: vokra-mkgame DIR\n"
    "       vokra-mkgame --help | --version\n"
    "\n"
    "Writes a complete demo game into DIR (made if needed): the sprite\n"
    "files, team files, pictures, six pitches and their patterns, and\n"
    "recordings, the same bytes on every run.\n";

int Run(int argc, char** argv) {
  // As UTF-8 on Windows too, where argv is in the code page.
  const std::vector<std::string> args =
      vokra::platform::os::ProgramArguments(argc, argv);
  if (args.size() != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = args[1];
  if (dir == "--help" || dir == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (dir == "--version") {
    std::printf("%s\n", vokra::VersionText("vokra-mkgame").c_str());
    return 0;
  }
  // A name that starts with '-' is an option mistyped far more often than
  // a directory (write ./-name for one).
  if (dir.starts_with("-")) {
    std::fprintf(stderr, "vokra-mkgame: unknown option %s\n\n%s", dir.c_str(),
                 kUsage);
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(vokra::PathOfUtf8(dir), ec);
  if (ec) {
    std::fprintf(stderr, "vokra-mkgame: can't create %s: %s\n", dir.c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::string error;
  if (!vokra::mkgame::WriteDemoGame(dir, error)) {
    std::fprintf(stderr, "vokra-mkgame: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return vokra::GuardedMain("vokra-mkgame", [&] { return Run(argc, argv); });
}
