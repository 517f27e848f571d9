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
#include <sstream>
#include <string>
#include <vector>

#include "app/composition.h"
#include "base/key_message.h"
#include "base/win_codes.h"
#include "core/program.h"
#include "core/export_files.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/image_file.h"
#include "platform/headless/headless_platform.h"
#include "platform/os_services.h"

namespace vokra {

using namespace win;
using namespace platform;

namespace {

constexpr const char kUsage[] =
    "usage: vokra-script [--dir DIR] [--screen WxH] [--no-hires-timer] "
    "[--os 9x]\n                    [--no-fullscreen] [--no-keyboard-device] "
    "[--png] SCRIPT|-\n";

struct Options {
  std::string dir = ".";
  std::string script;
  HeadlessOptions headless;
};

// A key name with its modifiers: "Ctrl+Shift+F2".
struct KeyChord {
  int vk = -1;
  std::vector<int> modifiers;  // VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN
};

struct Command {
  std::string verb;
  std::vector<std::string> args;
  KeyChord chord;
  int64_t number = 0;
  int x = 0, y = 0;
  int line = 0;
};

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

bool ParseChord(const std::string& text, KeyChord& chord) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus - start));
    if (plus == std::string::npos) break;
    start = plus + 1;
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) return false;
    const int vk = HeadlessKeyCode(parts[i]);
    if (vk < 0) return false;
    if (i + 1 < parts.size()) {
      if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU && vk != VK_LWIN)
        return false;
      chord.modifiers.push_back(vk);
    } else {
      chord.vk = vk;
    }
  }
  return chord.vk >= 0;
}

// A decimal number that fits low..high, the range of the type it is used
// as; anything else (too large for any type included) is a script error.
bool ParseNumber(const std::string& text, int64_t& value, int64_t low,
                 int64_t high) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Turns one script line into a command; false with a message when it is
// wrong. Empty and comment lines give an empty verb.
bool ParseLine(const std::string& raw, int lineNumber, Command& cmd,
               std::string& error) {
  std::string line = raw;
  const size_t hash = line.find('#');
  if (hash != std::string::npos) line.resize(hash);
  const std::vector<std::string> w = Words(line);
  cmd = Command{};
  cmd.line = lineNumber;
  if (w.empty()) return true;
  cmd.verb = w[0];
  cmd.args.assign(w.begin() + 1, w.end());
  auto want = [&](size_t n) {
    if (cmd.args.size() == n) return true;
    error = "'" + cmd.verb + "' takes " + std::to_string(n) + " argument" +
            (n == 1 ? "" : "s");
    return false;
  };
  const std::string& v = cmd.verb;
  if (v == "key" || v == "down" || v == "up") {
    if (!want(1)) return false;
    if (!ParseChord(cmd.args[0], cmd.chord)) {
      error = "unknown key name '" + cmd.args[0] + "'";
      return false;
    }
    return true;
  }
  if (v == "repeat") {
    if (!want(2)) return false;
    if (!ParseChord(cmd.args[0], cmd.chord)) {
      error = "unknown key name '" + cmd.args[0] + "'";
      return false;
    }
    if (!ParseNumber(cmd.args[1], cmd.number, 0, INT32_MAX)) {
      error = "bad repeat count '" + cmd.args[1] + "' (0 to 2147483647)";
      return false;
    }
    return true;
  }
  if (v == "wait") {
    if (!want(1)) return false;
    // The tick count the clock keeps is 32-bit milliseconds.
    if (!ParseNumber(cmd.args[0], cmd.number, 0, UINT32_MAX)) {
      error = "bad time '" + cmd.args[0] + "' (0 to 4294967295 ms)";
      return false;
    }
    return true;
  }
  if (v == "shot") return want(1);
  if (v == "close" || v == "activate" || v == "deactivate" || v == "minimize" ||
      v == "restore" || v == "window" || v == "crash")
    return want(0);
  if (v == "mouse") {
    if (!want(3)) return false;
    const std::string& what = cmd.args[0];
    if (what != "down" && what != "move" && what != "up" && what != "right" &&
        what != "ctrl-dblclick") {
      error = "unknown mouse action '" + what + "'";
      return false;
    }
    // Client coordinates travel as 16-bit halves of the message data.
    int64_t x = 0, y = 0;
    if (!ParseNumber(cmd.args[1], x, INT16_MIN, INT16_MAX) ||
        !ParseNumber(cmd.args[2], y, INT16_MIN, INT16_MAX)) {
      error = "bad mouse position (-32768 to 32767)";
      return false;
    }
    cmd.x = static_cast<int>(x);
    cmd.y = static_cast<int>(y);
    return true;
  }
  error = "unknown command '" + v + "'";
  return false;
}

class Runner {
 public:
  Runner(HeadlessPlatform& p, std::string launchDir)
      : p_(p), launchDir_(std::move(launchDir)) {}

  // What made the last command fail as a script error; empty when it did
  // not (Run then returned false because the program ended).
  const std::string& Error() const { return error_; }

  // False once the program has ended, or when the command could not be
  // carried out (Error() says why).
  bool Run(const Command& c) {
    const std::string& v = c.verb;
    if (v.empty()) return true;
    if (v == "key") {
      Press(c.chord);
      if (!Pump()) return false;
      Release(c.chord);
      return Pump();
    }
    if (v == "down") {
      Press(c.chord);
      return Pump();
    }
    if (v == "up") {
      Release(c.chord);
      return Pump();
    }
    if (v == "repeat") {
      for (int64_t i = 0; i < c.number; ++i) {
        SendKey(c.chord, true, true);
        if (!Pump()) return false;
      }
      return true;
    }
    if (v == "wait") {
      for (int64_t i = 0; i < c.number; ++i) {
        p_.AdvanceClock(1);
        if (!Pump()) return false;
      }
      return true;
    }
    if (v == "shot") return Shot(c.args[0]) && Pump();
    if (v == "close") {
      p_.PushEvent({WM_CLOSE, 0, 0});
      return Pump();
    }
    if (v == "activate" || v == "deactivate") {
      p_.UserActivate(v == "activate");
      return Pump();
    }
    if (v == "minimize" || v == "restore") {
      p_.UserShowWindow(v == "minimize" ? ShowState::Minimized
                                        : ShowState::Normal);
      return Pump();
    }
    if (v == "window") {
      const auto w = p_.Window();
      const char* state = w.fullScreen                      ? "fullscreen"
                          : w.state == ShowState::Minimized ? "minimized"
                                                            : "normal";
      Print("window " + std::to_string(w.left) + " " + std::to_string(w.top) +
            " " + std::to_string(w.width) + " " + std::to_string(w.height) +
            " " + state);
      return true;
    }
    if (v == "mouse") return Mouse(c.args[0], c.x, c.y) && Pump();
    if (v == "crash") {
      PostAppMessage(MSG_CRASH_TEST, 0, 0);
      return Pump();
    }
    return true;
  }

  static void Print(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  bool Pump() { return ProgramPump(); }

  bool IsHotKey(const KeyChord& k) {
    int id = 0, vk = 0;
    uint32_t mods = 0;
    if (!p_.HotKeyRegistered(id, mods, vk) || k.vk != vk) return false;
    uint32_t held = 0;
    for (int m : k.modifiers) {
      if (m == VK_MENU) held |= kModAlt;
      if (m == VK_CONTROL) held |= kModControl;
      if (m == VK_SHIFT) held |= kModShift;
      if (m == VK_LWIN) held |= kModWin;
    }
    hotKeyId_ = id;
    return held == mods;
  }

  static std::vector<int> HeldCodes(int vk) {
    switch (vk) {
      case VK_SHIFT:
        return {VK_SHIFT, VK_LSHIFT};
      case VK_CONTROL:
        return {VK_CONTROL, VK_LCONTROL};
      case VK_MENU:
        return {VK_MENU, VK_LMENU};
      default:
        return {vk};
    }
  }

  void Hold(int vk, bool held) {
    for (int code : HeldCodes(vk)) p_.SetKeyHeld(code, held);
  }

  bool Holds(const KeyChord& k, int vk) const {
    for (int m : k.modifiers)
      if (m == vk) return true;
    return k.vk == vk;
  }

  void SendKey(const KeyChord& k, bool down, bool repeat) {
    const bool alt = Holds(k, VK_MENU);
    const uint32_t msg = KeyMessage(k.vk, !down, alt, Holds(k, VK_CONTROL));
    const uint32_t data =
        KeyData(static_cast<uint8_t>(ScanCodeOfKey(k.vk)), !down, repeat, alt);
    p_.PushEvent(
        {msg, static_cast<uintptr_t>(k.vk), static_cast<intptr_t>(data)});
  }

  void Press(const KeyChord& k) {
    for (int m : k.modifiers) Hold(m, true);
    Hold(k.vk, true);
    if (IsHotKey(k)) {
      p_.PushEvent({WM_HOTKEY, static_cast<uintptr_t>(hotKeyId_), 0});
      hotKeyDown_ = true;
      return;
    }
    SendKey(k, true, false);
  }

  void Release(const KeyChord& k) {
    if (!hotKeyDown_) SendKey(k, false, false);
    hotKeyDown_ = false;
    Hold(k.vk, false);
    for (int m : k.modifiers) Hold(m, false);
  }

  bool Mouse(const std::string& what, int x, int y) {
    const intptr_t pos = MakeLParam(x, y);
    if (what == "down") {
      buttonDown_ = true;
      p_.PushEvent({WM_LBUTTONDOWN, MK_LBUTTON, pos});
    } else if (what == "move") {
      p_.PushEvent({WM_MOUSEMOVE, buttonDown_ ? MK_LBUTTON : 0u, pos});
    } else if (what == "up") {
      buttonDown_ = false;
      p_.PushEvent({WM_LBUTTONUP, 0, pos});
    } else if (what == "right") {
      p_.PushEvent({WM_RBUTTONDOWN, 0x0002, pos});
    } else {  // ctrl-dblclick: the second click of a pair, Ctrl held
      Hold(VK_CONTROL, true);
      p_.PushEvent({WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, pos});
      p_.PushEvent({WM_LBUTTONUP, MK_CONTROL, pos});
      p_.PushEvent({WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, pos});
      p_.PushEvent({WM_LBUTTONUP, MK_CONTROL, pos});
      const bool alive = ProgramPump();
      Hold(VK_CONTROL, false);
      return alive;
    }
    return true;
  }

  bool Shot(const std::string& file) {
    const auto& pixels = p_.ScreenPixels();
    const auto& rgb = p_.ScreenPalette();
    GamePalette palette;
    std::copy(rgb.begin(), rgb.end(), palette.begin());
    // A .png name gets a PNG, any other a BMP.
    const std::vector<uint8_t> bmp =
        EncodeIndexedImage(ImageKindOfName(file), 320, 200, pixels, 320,
                           PaletteToBmpColours(palette, 256));
    std::filesystem::path path(file);
    if (path.is_relative()) path = std::filesystem::path(launchDir_) / path;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bmp.data()),
              static_cast<std::streamsize>(bmp.size()));
    out.close();
    if (!out) {
      error_ = "cannot write the shot " + file;
      return false;
    }
    return true;
  }

  HeadlessPlatform& p_;
  std::string launchDir_;
  std::string error_;
  bool buttonDown_ = false;
  bool hotKeyDown_ = false;
  int hotKeyId_ = 0;
};

bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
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

int ScriptError(int line, const std::string& message) {
  std::fprintf(stderr, "vokra-script: line %d: %s\n", line, message.c_str());
  return 2;
}

}  // namespace

int RunScript(int argc, char** argv) {
  os::UseBinaryStandardStreams();
  Options o;
  std::string error;
  if (!ParseOptions(argc, argv, o, error)) {
    std::fprintf(stderr, "vokra-script: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  std::error_code ec;
  const std::string launchDir = std::filesystem::current_path(ec).string();

  // A script file is checked whole before anything runs; standard input is
  // taken a line at a time, so that another program can drive it.
  std::vector<Command> commands;
  std::ifstream file;
  const bool fromStdin = o.script == "-";
  if (!fromStdin) {
    if (std::filesystem::is_directory(o.script, ec)) {
      std::fprintf(stderr, "vokra-script: cannot read %s: it is a directory\n",
                   o.script.c_str());
      return 2;
    }
    file.open(o.script);
    if (!file) {
      std::fprintf(stderr, "vokra-script: cannot read %s\n", o.script.c_str());
      return 2;
    }
    std::string line;
    for (int n = 1; std::getline(file, line); ++n) {
      Command c;
      if (!ParseLine(line, n, c, error)) return ScriptError(n, error);
      commands.push_back(std::move(c));
    }
    if (file.bad()) {
      std::fprintf(stderr, "vokra-script: cannot read %s\n", o.script.c_str());
      return 2;
    }
  }

  std::error_code cd;
  std::filesystem::current_path(o.dir, cd);
  if (cd) {
    std::fprintf(stderr, "vokra-script: cannot enter %s\n", o.dir.c_str());
    return 2;
  }
  HeadlessPlatform platform(o.headless);
  platform.output = Runner::Print;
  auto finish = [&] {
    Runner::Print("exit " + std::to_string(ProgramExitCode()));
    return ProgramExitCode() & 0xFF;
  };
  RegisterEditorModes();
  if (!ProgramStart(platform) || !ProgramPump()) return finish();

  Runner runner(platform, launchDir);
  if (fromStdin) {
    std::string line;
    for (int n = 1; std::getline(std::cin, line); ++n) {
      Command c;
      if (!ParseLine(line, n, c, error)) return ScriptError(n, error);
      if (!runner.Run(c))
        return runner.Error().empty() ? finish()
                                      : ScriptError(n, runner.Error());
    }
  } else {
    for (const Command& c : commands)
      if (!runner.Run(c))
        return runner.Error().empty() ? finish()
                                      : ScriptError(c.line, runner.Error());
  }
  return 0;
}

}  // namespace vokra
