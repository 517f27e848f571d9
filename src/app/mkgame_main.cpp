// vokra-mkgame DIR: writes a complete demo game directory into DIR.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/program_main.h"
#include "mkgame/mkgame.h"

namespace {

int Run(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vokra-mkgame DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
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
