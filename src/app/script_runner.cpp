// vokra-script: the whole program on the headless back end, driven by a
// script of commands, one a line.
#include "app/script_runner.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "app/composition.h"
#include "app/script_parser.h"
#include "app/version.h"
#include "base/files.h"
#include "base/win_codes.h"
#include "core/commit_files.h"
#include "core/export_files.h"
#include "core/file_watch.h"
#include "core/program.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/image_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/input_synth.h"
#include "platform/os_services.h"

namespace vokra {

using namespace win;
using namespace platform;

namespace {

constexpr const char kUsage[] =
    "usage: vokra-script [--dir DIR] [--screen WxH] [--no-hires-timer] "
    "[--os 9x]\n                    [--no-fullscreen] [--no-keyboard-device] "
    "[--png] [--watch] SCRIPT|-\n"
    "       vokra-script --help | --version\n"
    "\n"
    "Runs the editor without a window in DIR (the current directory by\n"
    "default), one command a line from SCRIPT or standard input: key, down,\n"
    "up, repeat, wait MS, shot FILE (a .png name gets a PNG, any other a\n"
    "BMP), mouse, close, activate, deactivate, minimize, restore, window,\n"
    "crash, copy SRC DST [--halves] (in the game directory). --png makes\n"
    "the editor's own exports PNG files; --watch starts it watching for\n"
    "changed bitmaps, as Ctrl+W does.\n";

// A shot's colour table is the whole palette on screen.
constexpr int kShotColours = 256;
// The exit status a process can report: the low byte of the program's
// code, so that -1 is 255.
constexpr int kExitStatusMask = 0xFF;
// A script that is wrong or cannot be carried out.
constexpr int kScriptErrorStatus = 2;
// Between the two writes of copy --halves.
constexpr int64_t kHalvesApartMs = 100;

// An empty script means that none was given, and "-" stands for standard input.
struct Options {
  std::string dir = ".";
  std::string script;
  HeadlessOptions headless;
};

// Carries out parsed commands on a platform it does not own, which must outlive it. A command
// returns false for two different reasons, and error_ tells them apart: it is set when the command
// could not be done and stays empty when the program ended. A new command that can fail has to set
// error_, or its failure is reported as a normal exit.
class Runner {
 public:
  Runner(HeadlessPlatform& p, std::string launchDir)
      : p_(p), input_(p, ProgramPump), launchDir_(std::move(launchDir)) {}

  // What made the last command fail as a script error; empty when it did
  // not (Run then returned false because the program ended).
  const std::string& Error() const { return error_; }

  // False once the program has ended, or when the command could not be
  // carried out (Error() says why).
  bool Run(const script::Command& c) {
    using script::Verb;
    switch (c.verb) {
      case Verb::kNone:
        // Nothing is pumped for an empty line, so blank lines and comments do not change how a
        // script runs.
        return true;
      case Verb::kKey:
        return input_.Key(c.chord);
      case Verb::kDown:
        return input_.Down(c.chord);
      case Verb::kUp:
        return input_.Up(c.chord);
      case Verb::kRepeat:
        return input_.Repeat(c.chord, c.number);
      case Verb::kWait:
        return Wait(c.number);
      case Verb::kShot:
        // The picture is taken before the pump, so it shows the screen as the previous command
        // left it.
        return Shot(c.args[0]) && ProgramPump();
      case Verb::kClose:
        p_.PushEvent({WM_CLOSE, 0, 0});
        return ProgramPump();
      case Verb::kActivate:
      case Verb::kDeactivate:
        p_.UserActivate(c.verb == Verb::kActivate);
        return ProgramPump();
      case Verb::kMinimize:
      case Verb::kRestore:
        p_.UserShowWindow(c.verb == Verb::kMinimize ? ShowState::Minimized
                                                    : ShowState::Normal);
        return ProgramPump();
      case Verb::kWindow:
        PrintWindow();
        return true;
      case Verb::kMouse:
        return input_.Mouse(c.mouse, c.x, c.y);
      case Verb::kCrash:
        PostAppMessage(MSG_CRASH_TEST, 0, 0);
        return ProgramPump();
      case Verb::kCopy:
        return Copy(c.args[0], c.args[1], c.halves);
    }
    return true;
  }

  // Flushed line by line, so that a program driving the script through a pipe sees each answer at
  // once. It is static because it also serves as the platform's output function, before any Runner
  // exists.
  static void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  bool Wait(int64_t ms) {
    // The clock moves one millisecond at a time with a pump after each, so the program sees every
    // tick in between and not one jump. "wait 0" does not pump at all.
    for (int64_t i = 0; i < ms; ++i) {
      p_.AdvanceClock(1);
      if (!ProgramPump()) return false;
    }
    return true;
  }

  // Writes part of a file and closes it, as a paint program's save does.
  bool WritePart(const std::string& dst, std::span<const char> bytes,
                 std::ios::openmode mode) {
    // Cleared so that the reason reported below cannot be left over from an earlier call.
    errno = 0;
    std::ofstream out(PathOfUtf8(dst), std::ios::binary | mode);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    // Kept before close, which may change errno itself.
    const int why = errno;
    out.close();
    if (!out) {
      error_ = "cannot write " + dst + " (" + SaveFailureWords(why) + ")";
      return false;
    }
    return true;
  }

  // SRC's bytes to DST, both in the game directory (where the program
  // works); with halves the second half follows the first 100 ms later on
  // the virtual clock, as a slow save would.
  bool Copy(const std::string& src, const std::string& dst, bool halves) {
    // The source is read whole before the destination is opened, so copying a file onto itself
    // does not truncate it first.
    std::ifstream in(PathOfUtf8(src), std::ios::binary);
    std::ostringstream whole;
    if (in) whole << in.rdbuf();
    if (!in || in.bad()) {
      error_ = "cannot read " + src;
      return false;
    }
    const std::string bytes = whole.str();
    const std::span<const char> all(bytes.data(), bytes.size());
    if (!halves) return WritePart(dst, all, std::ios::trunc) && ProgramPump();
    // For an odd size the second part is the longer: 7 bytes go as 3 and then 4, and a single byte
    // as 0 and then 1.
    const size_t half = bytes.size() / 2;
    if (!WritePart(dst, all.first(half), std::ios::trunc)) return false;
    // The program can end during the pause. Then false goes back with error_ empty, and the
    // destination keeps just its first half.
    if (!ProgramPump() || !Wait(kHalvesApartMs)) return false;
    return WritePart(dst, all.subspan(half), std::ios::app) && ProgramPump();
  }

  void PrintWindow() {
    const auto w = p_.Window();
    // Full screen is tested first, so it is what gets printed even when the state is minimized as
    // well.
    const char* state = w.fullScreen                      ? "fullscreen"
                        : w.state == ShowState::Minimized ? "minimized"
                                                          : "normal";
    Print("window " + std::to_string(w.left) + " " + std::to_string(w.top) +
          " " + std::to_string(w.width) + " " + std::to_string(w.height) + " " +
          state);
  }

  // Encodes the screen's pixels with the palette in force at this moment, and does not pump. The
  // image is complete in memory before the file is opened, so a failure in encoding leaves an
  // existing file untouched.
  bool Shot(const std::string& file) {
    const auto& pixels = p_.ScreenPixels();
    const auto& rgb = p_.ScreenPalette();
    GamePalette palette;
    std::copy(rgb.begin(), rgb.end(), palette.begin());
    // A .png name gets a PNG, any other a BMP.
    const std::vector<uint8_t> bmp = EncodeIndexedImage(
        ImageKindOfName(file), platform::kFrameWidth, platform::kFrameHeight,
        pixels, platform::kFrameWidth,
        PaletteToBmpColours(palette, kShotColours));
    std::filesystem::path path = PathOfUtf8(file);
    // The working directory is the game directory by now, so a relative name is joined to the
    // directory the script was launched from.
    if (path.is_relative()) path = PathOfUtf8(launchDir_) / path;
    errno = 0;
    std::ofstream out(path, std::ios::binary);
    // Remembered for the clean-up below: if the open failed, whatever stands at that path was not
    // written here and must not be removed.
    const bool opened = out.is_open();
    out.write(reinterpret_cast<const char*>(bmp.data()),
              static_cast<std::streamsize>(bmp.size()));
    out.flush();
    const int why = errno;
    out.close();
    if (!out) {
      // Not a shot cut short for a test to compare.
      std::error_code ec;
      if (opened) std::filesystem::remove(path, ec);
      error_ =
          "cannot write the shot " + file + " (" + SaveFailureWords(why) + ")";
      return false;
    }
    return true;
  }

  // Members are initialised in this order, and input_ is built on the platform, so the reference
  // stays first.
  HeadlessPlatform& p_;
  InputSynth input_;
  std::string launchDir_;
  std::string error_;
};

// Fills o from the words after the program name; options may stand before or after the script, and
// a repeated one overrides the earlier. --png and --watch do not go into o but set program-wide
// state at once, even if a later word is then refused.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next word as the option's value, even one that starts with '-', and moves i past
    // it so that the loop does not read it again.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (a == "--dir") {
      if (!value(o.dir)) return false;
    } else if (a == "--screen") {
      std::string s;
      if (!value(s)) return false;
      int w = 0, h = 0;
      char x = 0;
      std::istringstream in(s);
      // "640x480" is read as 640, then the character 'x', then 480; a missing part or a size of
      // zero or less is refused.
      if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w <= 0 || h <= 0) {
        error = "bad screen size '" + s + "'";
        return false;
      }
      o.headless.screen = {w, h};
    } else if (a == "--no-hires-timer") {
      o.headless.highResTimer = false;
    } else if (a == "--os") {
      std::string s;
      if (!value(s)) return false;
      if (s != "9x" && s != "nt") {
        error = "unknown system family '" + s + "'";
        return false;
      }
      o.headless.win9x = s == "9x";
    } else if (a == "--no-fullscreen") {
      o.headless.fullScreen = false;
    } else if (a == "--no-keyboard-device") {
      o.headless.keyboardDevice = false;
    } else if (a == "--png") {
      SetExportImageKind(ImageKind::kPng);
    } else if (a == "--watch") {
      // This only sets a start-up setting, so the options must be parsed before ProgramStart.
      SetWatchAtStart(true);
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return false;
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      error = "more than one script";
      return false;
    }
  }
  if (o.script.empty()) {
    error = "no script";
    return false;
  }
  return true;
}

// Returns the status along with printing, so that a caller can report and leave in one statement.
int ScriptError(int line, const std::string& message) {
  std::fprintf(stderr, "vokra-script: line %d: %s\n", line, message.c_str());
  return kScriptErrorStatus;
}

}  // namespace

// The order matters here: arguments, then the script file checked in the launch directory, then
// the change to the game directory, then the platform and the program, and last the commands. A
// mistake in a script file is therefore found before the program starts.
int RunScript(int argc, char** argv) {
  os::UseBinaryStandardStreams();
  // The arguments as UTF-8 on every system, read as the rest of its text.
  std::vector<std::string> words = os::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  // The pointers lead into the strings of words, which must not be changed or resized while they
  // are in use.
  for (std::string& w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  if (words.size() == 2 && (words[1] == "--help" || words[1] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (words.size() == 2 && words[1] == "--version") {
    std::printf("%s\n", VersionText("vokra-script").c_str());
    return 0;
  }
  Options o;
  std::string error;
  if (!ParseOptions(static_cast<int>(words.size()), pointers.data(), o,
                    error)) {
    std::fprintf(stderr, "vokra-script: %s\n%s", error.c_str(), kUsage);
    return kScriptErrorStatus;
  }
  std::error_code ec;
  // Has to be asked before the change to --dir below, as relative shot names are resolved against
  // it.
  const std::string launchDir = Utf8OfPath(std::filesystem::current_path(ec));

  // A script file is checked whole before anything runs; standard input is
  // taken a line at a time, so that another program can drive it.
  const bool fromStdin = o.script == "-";
  std::ifstream file;
  std::istringstream checked;  // the script file once it has been checked
  if (!fromStdin) {
    // Opening a directory as a stream succeeds on some systems and fails only on reading, so it is
    // ruled out first with a clearer message.
    if (std::filesystem::is_directory(PathOfUtf8(o.script), ec)) {
      std::fprintf(stderr, "vokra-script: cannot read %s: it is a directory\n",
                   o.script.c_str());
      return kScriptErrorStatus;
    }
    file.open(PathOfUtf8(o.script));
    std::ostringstream whole;
    if (file) whole << file.rdbuf();
    if (!file || file.bad()) {
      std::fprintf(stderr, "vokra-script: cannot read %s\n", o.script.c_str());
      return kScriptErrorStatus;
    }
    checked.str(whole.str());
    script::Command c;
    // This pass throws its commands away; n is counted for the error message and starts again from
    // 0 in the real run.
    for (int n = 0;;) {
      const script::ReadResult r = script::ReadCommand(checked, n, c, error);
      if (r == script::ReadResult::kEnd) break;
      if (r == script::ReadResult::kError) return ScriptError(n, error);
    }
    // Reading to the end left the stream in a failed state, in which seekg would do nothing and
    // the real run would see an empty script.
    checked.clear();
    checked.seekg(0);
  }
  std::istream& in = fromStdin ? std::cin : static_cast<std::istream&>(checked);

  std::error_code cd;
  std::filesystem::current_path(PathOfUtf8(o.dir), cd);
  if (cd) {
    std::fprintf(stderr, "vokra-script: cannot enter %s\n", o.dir.c_str());
    return kScriptErrorStatus;
  }
  HeadlessPlatform platform(o.headless);
  // Set before ProgramStart, so that output during the start is printed too.
  platform.output = Runner::Print;
  auto finish = [&] {
    // The line shows the full code and the status its low byte: -1 prints "exit -1" and returns
    // 255.
    Runner::Print("exit " + std::to_string(ProgramExitCode()));
    return ProgramExitCode() & kExitStatusMask;
  };
  RegisterEditorModes();
  // One pump runs before the first command, so the script meets a program that has already handled
  // its start-up events.
  if (!ProgramStart(platform) || !ProgramPump()) {
    if (!StartRefusal().empty())
      std::fprintf(stderr, "vokra-script: %s\n", StartRefusal().c_str());
    return finish();
  }

  Runner runner(platform, launchDir);
  script::Command c;
  for (int n = 0;;) {
    const script::ReadResult r = script::ReadCommand(in, n, c, error);
    if (r == script::ReadResult::kEnd) break;
    // From standard input the earlier commands have already run when a wrong line turns up; the
    // run still stops here, without an "exit" line.
    if (r == script::ReadResult::kError) return ScriptError(n, error);
    if (!runner.Run(c))
      return runner.Error().empty() ? finish() : ScriptError(n, runner.Error());
  }
  // The script ran out while the program was still running, so no "exit" line is printed and the
  // status is 0.
  return 0;
}

}  // namespace vokra
