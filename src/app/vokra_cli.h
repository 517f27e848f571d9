// What every command of the `vokra` tool shares: its exit codes and error
// lines, its argument reading, and the game it works on, opened as the
// editor opens it.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/commit_files.h"

namespace vokra::platform {
class HeadlessPlatform;
namespace os {
class GameLock;
}
}  // namespace vokra::platform

namespace vokra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// "vokra: WHAT: MESSAGE" on standard error; the failure's exit code.
int Fail(const std::string& what, const std::string& message);
// The same for a wrong command line, with the way to its help.
int Usage(const std::string& what, const std::string& message);

struct Arguments {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // "--name" -> value
  bool help = false;
};

// Splits a command's arguments into positional ones and the options it
// knows, each of which takes a value ("--scale 2" or "--scale=2"). "--help"
// anywhere asks for the help; "--" ends the options. False with the reason
// for an unknown option or one without its value.
bool ReadArguments(std::span<const std::string> args,
                   std::span<const char* const> valueOptions, Arguments& out,
                   std::string& error);

// A whole number in [low, high]; false when the text is anything else.
bool ReadNumber(const std::string& text, long low, long high, long& value);
// A number of seconds, 0 or more, with an optional fraction.
bool ReadSeconds(const std::string& text, double& seconds);

// A path the user gave, made absolute against the directory vokra was
// started in (the commands work from inside the game directory). The text
// is the system's bytes (UTF-8 on Windows, where the arguments are read
// as such).
std::filesystem::path UserPath(const std::string& text);
// The extension of a file name as its text gives it, in small letters
// (".png"; empty for ".png" alone), as the kind of an output is told.
std::string ExtensionOf(const std::string& name);
// A path's name as text again: its bytes, UTF-8 on Windows.
std::string PathText(const std::filesystem::path& path);
// A word of a command line as it is typed again, quoted where it holds a
// space.
std::string TypedWord(const std::string& word);

// A file or directory a command reads, and what it is in a refusal ("the
// package it shows").
struct CommandInput {
  std::filesystem::path path;
  std::string what;
};
// Whether outputs may be written, asked before anything is: false with
// the reason when one is a directory, a file of a game directory (one with
// SPRITE.DAT, matched ignoring case: every file in it but the images,
// sheets' JSON, Tiled maps, clips and packages that the commands write, and
// everything in its vokra-mods/), a file of one of the games given, one of
// the inputs, or another of the outputs. Files are compared as the files
// they are, whatever the spelling, symbolic or hard link that names them.
bool CheckOutputs(std::span<const std::filesystem::path> outputs,
                  std::span<const CommandInput> inputs,
                  std::span<const std::filesystem::path> games,
                  std::string& error);

// The bytes of a file the user named; false with the reason.
bool ReadUserFile(const std::filesystem::path& path, size_t limit,
                  std::vector<uint8_t>& bytes, std::string& reason);
// Writes files the user named, each beside itself under a temporary name
// first and then renamed over, so that none is left half written. Either
// all are replaced or none: the old files that a later failed rename
// would leave beside new ones are kept under second names of our own
// until the last rename and put back from them. No temporary file is
// left, nor one of an earlier run that was killed. False with the reason.
struct UserFile {
  std::filesystem::path path;
  std::vector<uint8_t> bytes;
};
bool WriteUserFiles(std::span<const UserFile> files, std::string& reason);

// Why the game in dir is not worked on when two of its files, or of its
// record of mods, have names that differ only in case (which of them a
// name means would depend on the system); "" when no two do.
std::string CaseTwinsIn(const std::filesystem::path& dir);

// Holds the lock on a game directory that a command reads without opening
// it as Game does (mod make's two games), for as long as lock lives; false
// with the reason when another program holds it.
bool HoldGame(const std::filesystem::path& dir, platform::os::GameLock& lock,
              std::string& error);

// The game in a directory, opened as the editor opens it (the interrupted
// save finished or undone first, every file read by the core's own
// readers), while neither the editor nor another vokra works on it.
class Game {
 public:
  Game();
  ~Game();
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  // Enters dir and starts the program's core in it; false with the reason.
  // With onlyReading, every game file is opened for reading only, so that
  // a game the user may read but not write can be read.
  bool Open(const std::string& dir, std::string& error,
            bool onlyReading = false);
  // Enters dir as Open does, the interrupted save finished or undone, but
  // without the core's window and the files it loads: for the commands
  // that read the files through the core's readers themselves and only
  // Commit.
  bool OpenFiles(const std::string& dir, std::string& error);
  // Writes every changed sprite and pitch file in one commit, as the
  // editor's Y on leaving does; false with the reason (nothing replaced).
  bool Save(std::string& error);
  // Replaces these files together in one commit, as a save does; false
  // with the reason (nothing replaced).
  bool Commit(std::span<const PendingWrite> writes, std::string& error);
  platform::HeadlessPlatform& Platform();
  // Dispatches what the core has posted.
  void Pump();

 private:
  struct Held;
  std::unique_ptr<Held> held_;
  bool filesOnly_ = false;
  // What both openings do first: the directory entered, the editor kept
  // out, the platform made; path is the directory as the user named it.
  bool Enter(const std::string& dir, std::filesystem::path& path,
             std::string& error);
};

// What a command line asks for, read from its words alone: no file is
// touched and nothing is printed, so that any argument vector can be tried
// on it. Names of files are kept as the words they are.
struct ShowText {  // printed, status 0: a help, the version
  std::string text;
};
struct WrongCommandLine {  // said with the way to the help, status 2
  std::string what, message;
};
struct SheetExportRequest {
  std::vector<int> sprites;  // in order, each once
  bool team2 = false;        // TEAM2.DAT as the team file
  std::string out;           // .png or .bmp
  int backgroundKey = 3;     // 0..9
};
struct SheetImportRequest {
  std::string sheet;
};
enum class PaletteSource { kSprites, kPicture, kPitch };
struct PaletteExportRequest {
  PaletteSource source = PaletteSource::kSprites;
  int backgroundKey = 3;  // sprites: 0..9
  std::string picture;    // its name, ".256" optional
  int pitchType = 0;      // 0..6
  std::string out;        // .gpl, .pal, .act or .hex
};
enum class ClipKind { kApng, kGif, kMp4 };
struct ClipRequest {
  std::string recording;  // .hil or .rpl
  bool highlight = false;
  std::string out;
  ClipKind kind = ClipKind::kApng;
  int scale = 1;              // 1..8
  size_t first = 0, end = 0;  // the frames kept, first < end
};
struct ModMakeRequest {
  std::string original, modded, out;  // out: .vokramod
  // UTF-8 text, as the manifest holds it; the name not empty when given.
  std::optional<std::string> name;
  std::string version, author, description;
};
struct ModApplyRequest {
  std::string package;
  bool over = false;
  bool downgrade = false;  // an older version of an applied mod replaces it
};
struct ModRemoveRequest {
  std::string name;
  bool force = false;
};
struct ModListRequest {
  bool verify = false;
};
struct ModShowRequest {
  std::string package;
  std::optional<std::string> preview;  // .png or .bmp
};
struct PitchExportRequest {
  int pitchIndex = 0;  // 0..5
  int pitchType = 4;   // normal
  std::string out;     // .tmj
};
struct PitchImportRequest {
  std::string map;
};
// Packages opened with the program, each shown, asked about and applied,
// replaced or taken out in turn.
struct OpenPackageRequest {
  std::vector<std::string> files;
  bool over = false;       // consent given before the question
  bool downgrade = false;  // the same
  bool dropped = false;    // on the program's .exe, the game beside it
  std::string game;        // "--game DIR " as given, for the commands said
};
// --register or --unregister: this vokra.exe as the program that opens
// packages with a double-click, for the current user.
struct RegisterRequest {
  bool on = true;
};
using Request =
    std::variant<ShowText, WrongCommandLine, SheetExportRequest,
                 SheetImportRequest, ClipRequest, ModMakeRequest,
                 ModApplyRequest, ModRemoveRequest, ModListRequest,
                 ModShowRequest, OpenPackageRequest, RegisterRequest,
                 PaletteExportRequest, PitchExportRequest, PitchImportRequest>;
struct CommandLine {
  std::string gameDir = ".";
  bool gameGiven = false;  // --game DIR, or the current directory
  Request request;
};

// The words after the program's name.
CommandLine ParseCommandLine(std::span<const std::string> args);
// Carries it out: the exit status.
int RunCommandLine(const CommandLine& line);

// Each command's words after its name.
Request ParseSheetCommand(std::span<const std::string> args);
Request ParseClipCommand(std::span<const std::string> args);
Request ParseModCommand(std::span<const std::string> args);
Request ParsePaletteCommand(std::span<const std::string> args);
Request ParsePitchCommand(std::span<const std::string> args);

// The commands, each given what it was asked and the game directory
// (--game, or the current directory).
int RunSheetExport(const SheetExportRequest& r, const std::string& gameDir);
int RunSheetImport(const SheetImportRequest& r, const std::string& gameDir);
int RunClip(const ClipRequest& r, const std::string& gameDir);
int RunModMake(const ModMakeRequest& r, const std::string& gameDir);
int RunModApply(const ModApplyRequest& r, const std::string& gameDir);
int RunModRemove(const ModRemoveRequest& r, const std::string& gameDir);
int RunModList(const ModListRequest& r, const std::string& gameDir);
int RunModShow(const ModShowRequest& r, const std::string& gameDir);
int RunPaletteExport(const PaletteExportRequest& r, const std::string& gameDir);
int RunPitchExport(const PitchExportRequest& r, const std::string& gameDir);
int RunPitchImport(const PitchImportRequest& r, const std::string& gameDir);
// Packages opened with vokra (dropped on vokra.exe): each in turn shown
// and asked about, then applied, replaced by its new version or, applied
// already, taken out; the answer in a message box.
int OpenPackages(const OpenPackageRequest& r, const std::string& gameDir);

}  // namespace vokra::cli
