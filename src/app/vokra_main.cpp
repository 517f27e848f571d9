// vokra: what a modder does with the game's files that is not a key of the
// editor, from a terminal or a script.
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "app/version.h"
#include "app/vokra_cli.h"
#include "base/strings.h"
#include "platform/os_services.h"

namespace {

using namespace vokra::cli;

constexpr const char kUsage[] =
    "usage: vokra [--game DIR] COMMAND [ARGUMENTS]\n"
    "\n"
    "Works on the game in DIR (default: the current directory), as the\n"
    "editor does, while the editor is not running.\n"
    "\n"
    "commands:\n"
    "  sheet export RANGE OUT.png   sprites into one sheet, OUT.json beside\n"
    "                               it (OUT.bmp: a bitmap)\n"
    "  sheet import SHEET.png       the sheet's changed sprites into the game\n"
    "  clip RECORDING OUT.png       a recording as an animated PNG, a GIF\n"
    "                               (OUT.gif) or a video (OUT.mp4, through\n"
    "                               ffmpeg)\n"
    "  mod make|apply|remove|list|show|verify\n"
    "                               mod packages: made from two game\n"
    "                               directories, applied and removed\n"
    "\n"
    "  PACKAGE.vokramod             shows what the mod changes and asks\n"
    "                               whether to apply it (on Windows: drop\n"
    "                               it on vokra.exe in the game directory)\n"
    "\n"
    "vokra COMMAND --help tells more of each. Exit status: 0 done, 1 failed,\n"
    "2 a wrong command line.\n";

// One row of the command table: the word typed and the function that gets the remaining arguments
// and the game directory. Its result becomes the exit status.
struct Command {
  const char* name;
  int (*run)(std::span<char* const> args, const std::string& gameDir);
};
constexpr Command kCommands[] = {
    {"sheet", SheetCommand}, {"clip", ClipCommand}, {"mod", ModCommand}};

}  // namespace

// Runs in three steps: options before the command, then a lone package file, then the command
// table. The first argument not starting with "--" ends the option loop, and i stays on it for the
// later steps.
int main(int argc, char** argv) {
  // Done before any output, so that the mode of the standard streams does not change midway.
  vokra::platform::os::UseBinaryStandardStreams();
  std::string gameDir = ".";
  // Kept apart from gameDir because "." may be the default or the user's own choice; only an
  // opened package treats the two differently.
  bool gameGiven = false;
  int i = 1;
  // Options before the command are the tool's own.
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (a == "--version") {
      std::printf("%s\n", vokra::VersionText("vokra").c_str());
      return kExitOk;
    }
    // A "--game" with nothing after it fails this test and falls to the last branch, which reports
    // the missing directory.
    if (a == "--game" && i + 1 < argc) {
      gameDir = argv[++i];
      gameGiven = true;
    } else if (a.compare(0, 7, "--game=") == 0) {
      // Seven is the length of "--game=", so "--game=mods" leaves "mods".
      gameDir = a.substr(7);
      gameGiven = true;
    } else {
      return Usage("", a == "--game" ? "--game needs a directory"
                                     : "unknown option " + a);
    }
  }
  if (i >= argc) return Usage("", "no command given");
  // A package opened with the program, as Explorer passes it.
  if (i + 1 == argc && vokra::AsciiLower(argv[i]).ends_with(".vokramod"))
    return OpenPackage(
        argv[i],
        gameGiven ? gameDir : vokra::platform::os::DirectoryForOpenedFiles());
  // Names must match exactly, including case. A package name followed by further arguments also
  // ends up here and is reported as an unknown command.
  for (const Command& c : kCommands) {
    if (std::strcmp(argv[i], c.name) != 0) continue;
    // --game may come after the command too.
    std::vector<char*> rest;
    // Takes "--game" out wherever it stands, even after a bare "--", so the commands do not have
    // to know it. "clip a.hil --game d b.gif" passes on "a.hil b.gif" with the directory "d". The
    // last one given wins, also over one before the command.
    for (int k = i + 1; k < argc; ++k) {
      const std::string a = argv[k];
      if (a == "--game") {
        if (k + 1 >= argc) return Usage(c.name, "--game needs a directory");
        gameDir = argv[++k];
      } else if (a.compare(0, 7, "--game=") == 0) {
        gameDir = a.substr(7);
      } else {
        rest.push_back(argv[k]);
      }
    }
    // The command sees rest through a span, so the vector has to live until run returns; its
    // pointers still lead into argv.
    return c.run(rest, gameDir);
  }
  return Usage("", std::string("unknown command ") + argv[i]);
}
