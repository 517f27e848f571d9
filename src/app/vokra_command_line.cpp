// The vokra command line read into what it asks for, and carried out.
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>

#include "app/version.h"
#include "app/vokra_cli.h"
#include "base/strings.h"
#include "platform/os_services.h"

namespace vokra::cli {

namespace {

// Printed when --help comes before a command. Behind a command, --help is handed to that command's
// parser like its other arguments, so each command answers with its own text.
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
    "  PACKAGE.vokramod... [--over] [--downgrade]\n"
    "                               shows what each mod changes and asks\n"
    "                               whether to apply it (one applied\n"
    "                               already: to take it out; an older or\n"
    "                               newer version: to replace it). On\n"
    "                               Windows: drop them on vokra.exe in the\n"
    "                               game directory\n"
    "\n"
    "  --register                   (Windows) from now on a double-click on\n"
    "                               a .vokramod file opens it with this\n"
    "                               vokra.exe, as a drop on it does; for the\n"
    "                               current user only\n"
    "  --unregister                 undoes --register\n"
    "\n"
    "An output is never written over a file of a game or over what the\n"
    "command reads. vokra COMMAND --help tells more of each. Exit status:\n"
    "0 done, 1 failed, 2 a wrong command line.\n";

// Ties a command word to the parser of the arguments behind it. A parser only builds a Request;
// the work is left to RunCommandLine.
struct Command {
  const char* name;
  Request (*parse)(std::span<const std::string> args);
};
// Names are matched exactly, case included. A command whose parser returns a new kind of request
// also needs a branch in RunCommandLine.
constexpr Command kCommands[] = {{"sheet", ParseSheetCommand},
                                 {"clip", ParseClipCommand},
                                 {"mod", ParseModCommand}};

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  size_t i = 0;
  // What a package opened with the program takes may come first too.
  std::optional<std::string> consent;
  OpenPackageRequest open;
  // Options before the command are the tool's own.
  for (; i < args.size() && args[i].starts_with("--"); ++i) {
    const std::string& a = args[i];
    if (a == "--over" || a == "--downgrade") {
      (a == "--over" ? open.over : open.downgrade) = true;
      // Remembered because it is not yet known whether a package follows; if a command does, the
      // message below names this option.
      consent = a;
      continue;
    }
    if (a == "--help") {
      line.request = ShowText{kUsage};
      return line;
    }
    if (a == "--version") {
      line.request = ShowText{VersionText("vokra") + "\n"};
      return line;
    }
    if (a == "--register" || a == "--unregister") {
      // It is about this vokra.exe, not a game or a command.
      if (i + 1 < args.size() || line.gameGiven)
        line.request = WrongCommandLine{"", a + " takes nothing else"};
      else
        line.request = RegisterRequest{a == "--register"};
      return line;
    }
    // The word after --game is taken as the directory whatever it looks like. A --game that comes
    // last fails this test and reaches the final else, which reports the missing directory.
    if (a == "--game" && i + 1 < args.size()) {
      line.gameDir = args[++i];
      line.gameGiven = true;
    } else if (a.starts_with("--game=")) {
      line.gameDir = a.substr(7);
      line.gameGiven = true;
    } else {
      line.request =
          WrongCommandLine{"", a == "--game" ? "--game needs a directory"
                                             : "unknown option " + a};
      return line;
    }
  }
  // Options alone, such as a single --over, end here too. The code below relies on args[i] being
  // there.
  if (i >= args.size()) {
    line.request = WrongCommandLine{"", "no command given"};
    return line;
  }
  // Packages opened with the program, as Explorer passes them, with the
  // consent mod apply takes.
  if (AsciiLower(args[i]).ends_with(".vokramod")) {
    // Starts at the package just recognised, so that it is added by the same code as the others.
    // From here on --game is refused: it has to stand before the first package.
    for (; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--over") {
        open.over = true;
      } else if (a == "--downgrade") {
        open.downgrade = true;
      } else if (!a.starts_with("--") && AsciiLower(a).ends_with(".vokramod")) {
        // An option of another name is no package, whatever it ends with.
        open.files.push_back(a);
      } else {
        line.request = WrongCommandLine{
            "", "packages take only --over and --downgrade, not " + a};
        return line;
      }
    }
    // The system is asked about a drop only when no --game was given.
    open.dropped = !line.gameGiven && platform::os::FilesAreDropped();
    line.request = open;
    return line;
  }
  // The word is not a package, so an --over or --downgrade read before it has nothing to act on.
  // Behind the command word these options are left to the command's own parser.
  if (consent) {
    line.request = WrongCommandLine{
        "", *consent + " goes with mod apply PACKAGE or with PACKAGE.vokramod"};
    return line;
  }
  for (const Command& c : kCommands) {
    if (args[i] != c.name) continue;
    // --game may come after the command too.
    std::vector<std::string> rest;
    for (size_t k = i + 1; k < args.size(); ++k) {
      const std::string& a = args[k];
      if (a == "--game") {
        if (k + 1 >= args.size()) {
          line.request = WrongCommandLine{c.name, "--game needs a directory"};
          return line;
        }
        // The extra step of k keeps the directory out of rest, where the command would count it as
        // an argument of its own.
        line.gameDir = args[++k];
        line.gameGiven = true;
      } else if (a.starts_with("--game=")) {
        line.gameDir = a.substr(7);
        line.gameGiven = true;
      } else {
        rest.push_back(a);
      }
    }
    // The parser sees a view of rest, which is gone once this function returns, so a request has
    // to hold copies of what it needs.
    line.request = c.parse(rest);
    return line;
  }
  line.request = WrongCommandLine{"", "unknown command " + args[i]};
  return line;
}

// Picks the branch for the type of request held, at compile time, and returns the exit status of
// the program.
int RunCommandLine(const CommandLine& line) {
  const std::string& game = line.gameDir;
  return std::visit(
      [&](const auto& r) -> int {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, ShowText>) {
          // fputs adds no line end, so a ShowText has to bring its own, as the version text does.
          std::fputs(r.text.c_str(), stdout);
          return kExitOk;
        } else if constexpr (std::is_same_v<T, WrongCommandLine>) {
          return Usage(r.what, r.message);
        } else if constexpr (std::is_same_v<T, SheetExportRequest>) {
          return RunSheetExport(r, game);
        } else if constexpr (std::is_same_v<T, SheetImportRequest>) {
          return RunSheetImport(r, game);
        } else if constexpr (std::is_same_v<T, ClipRequest>) {
          return RunClip(r, game);
        } else if constexpr (std::is_same_v<T, ModMakeRequest>) {
          return RunModMake(r, game);
        } else if constexpr (std::is_same_v<T, ModApplyRequest>) {
          return RunModApply(r, game);
        } else if constexpr (std::is_same_v<T, ModRemoveRequest>) {
          return RunModRemove(r, game);
        } else if constexpr (std::is_same_v<T, ModListRequest>) {
          return RunModList(r, game);
        } else if constexpr (std::is_same_v<T, ModShowRequest>) {
          return RunModShow(r, game);
        } else if constexpr (std::is_same_v<T, RegisterRequest>) {
          std::string said, error;
          const bool done =
              platform::os::RegisterPackageType(r.on, said, error);
          // Started with a double-click or from Run, it says so in a box.
          if (platform::os::LeaveOwnConsole()) {
            // The last argument is true on failure, when the text shown is the error and not what
            // was done.
            platform::os::Tell(
                r.on ? "vokra: --register" : "vokra: --unregister",
                done ? said : error, !done);
            return done ? kExitOk : kExitFailed;
          }
          if (!done) return Fail(r.on ? "--register" : "--unregister", error);
          std::fputs(said.c_str(), stdout);
          return kExitOk;
        } else {
          // The last branch would otherwise take in any type not named above; with this, a new
          // request type without its own branch stops the build.
          static_assert(std::is_same_v<T, OpenPackageRequest>);
          // Without --game, the directory comes from the system and not from line.gameDir, unlike
          // for the commands above.
          return OpenPackages(r, line.gameGiven
                                     ? game
                                     : platform::os::DirectoryForOpenedFiles());
        }
      },
      line.request);
}

}  // namespace vokra::cli
