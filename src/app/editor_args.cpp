/*
 * Reads the editor's command line in two steps. Leading --png and --watch words become
 * program-wide settings the moment they are met, then at most one word may remain: help, version
 * or the game directory. Entering the directory changes the process's working directory, so this
 * has to run before anything opens a game file by a relative name.
 */
#include "app/editor_args.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "app/version.h"
#include "base/files.h"
#include "core/export_files.h"
#include "core/file_watch.h"

namespace vokra {

namespace {

constexpr const char kUsage[] =
    "usage: vokra-editor [--png] [--watch] [GAME-DIR]\n"
    "       vokra-editor --help | --version\n"
    "\n"
    "Shows and edits the graphics of the game in GAME-DIR, or in the current\n"
    "directory when none is given: SPRITE.DAT and the sprite data files\n"
    "(CHARSET.DAT, SCORE.DAT, TEAM1.DAT, TEAM3.DAT, GOAL1.DAT, BENCH.DAT),\n"
    "the .256 pictures, pitch1..6.dat and .blk, and the .hil and .rpl\n"
    "recordings, matched ignoring case. Bitmaps are exported to and imported\n"
    "from the same directory, as BMP files (with --png as PNG files); an\n"
    "import reads NAME.png where there is no NAME.bmp. With --watch (Ctrl+W\n"
    "in the editor) every sprite, pitch or pattern bitmap a paint program\n"
    "saves there is imported as soon as it is whole. F1 in the editor shows\n"
    "the keys.\n";

}  // namespace

std::optional<int> HandleEditorArguments(int argc, char** argv) {
  // Each pass drops one word by moving argv along, so argv[1] is the next word to look at and
  // argv[0] stops being the program name. With "--png --watch DIR", argc goes from 4 to 2.
  for (; argc > 1; --argc, ++argv) {
    const std::string option = argv[1];
    if (option == "--png")
      SetExportImageKind(ImageKind::kPng);
    else if (option == "--watch")
      SetWatchAtStart(true);
    else
      break;
  }
  // Options count only ahead of the directory: "DIR --png" leaves argc at 3 and ends here with the
  // usage.
  if (argc > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc < 2) return std::nullopt;
  const std::string arg = argv[1];
  if (arg == "--help" || arg == "-h") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (arg == "--version") {
    std::printf("%s\n", VersionText("vokra-editor").c_str());
    return 0;
  }
  if (arg.starts_with("-")) {
    std::fprintf(stderr, "vokra-editor: unknown option %s\n\n%s", argv[1],
                 kUsage);
    return 2;
  }
  std::error_code ec;
  std::filesystem::current_path(PathOfUtf8(arg), ec);
  if (ec) {
    std::fprintf(stderr, "vokra-editor: cannot work in %s: %s\n", argv[1],
                 ec.message().c_str());
    return 1;
  }
  return std::nullopt;
}

}  // namespace vokra
