/*
 * Stands in for a desktop with plain member state, so that a driver can feed input and read back
 * results without a window. Driver calls and window changes queue messages in events_, which
 * PollEvent hands out later, while state such as active_ and held_ changes at once. Frames reach
 * screen_ and palette_ either directly through Present or, between EnterFullScreen and
 * LeaveFullScreen, by way of the back surface that LockBackSurface gives out and
 * PresentBackSurface copies. Message boxes, beeps and the exit become text lines through Emit, and
 * file and crash work is passed on to the os functions.
 */
#include "platform/headless/headless_platform.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/copy_block.h"
#include "base/key_message.h"
#include "base/win_codes.h"
#include "platform/os_services.h"

namespace vokra::platform {

using namespace win;

namespace {

struct NamedKey {
  const char* name;
  int vk;
};

constexpr NamedKey kNamedKeys[] = {
    {"Esc", VK_ESCAPE},        {"Escape", VK_ESCAPE}, {"Enter", VK_RETURN},
    {"Return", VK_RETURN},     {"Space", VK_SPACE},   {"Backspace", VK_BACK},
    {"Tab", VK_TAB},           {"Insert", VK_INSERT}, {"Delete", VK_DELETE},
    {"Home", VK_HOME},         {"End", VK_END},       {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},     {"Left", VK_LEFT},     {"Up", VK_UP},
    {"Right", VK_RIGHT},       {"Down", VK_DOWN},     {"Add", VK_ADD},
    {"Subtract", VK_SUBTRACT}, {"Shift", VK_SHIFT},   {"Ctrl", VK_CONTROL},
    {"Alt", VK_MENU},          {"Win", VK_LWIN},
};

// The length check comes first so that b[i] stays inside b. The casts are needed because tolower
// is undefined for negative char values.
bool EqualNoCase(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

int HeadlessKeyCode(const std::string& name) {
  if (name.size() == 1) {
    // For letters and digits the virtual-key code is the upper-case ASCII character itself, so "a"
    // gives 0x41.
    const char c =
        static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return -1;
  }
  // A lone "F" was taken as the letter above. "F10" builds n = 1, then 10, and gives VK_F1 + 9;
  // "F0" and "F13" are refused. An empty name gets past here, since name[0] is then '\0', and ends
  // at the final -1.
  if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
    int n = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
      n = n * 10 + (name[i] - '0');
    }
    if (n >= 1 && n <= 12) return VK_F1 + n - 1;
    return -1;
  }
  if (name.size() > 3 && EqualNoCase(name.substr(0, 3), "vk:")) {
    char* end = nullptr;
    // Base 0 lets the prefix pick the number base: "vk:0x41" and "vk:65" both give 65, and a
    // leading 0 means octal. Trailing characters leave end short of the terminator and are
    // refused.
    const long v = std::strtol(name.c_str() + 3, &end, 0);
    if (*end != '\0' || v <= 0 || v > 0xFF) return -1;
    return static_cast<int>(v);
  }
  for (const NamedKey& k : kNamedKeys)
    if (EqualNoCase(name, k.name)) return k.vk;
  return -1;
}

int ScanCodeOfKey(int vk) { return DikOfVk(vk); }

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : options_(options) {}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::Emit(const std::string& line) {
  // An unset output drops the line; calling an empty std::function would throw.
  if (output) output(line);
}

// No desktop to share: the lock on the game directory is what keeps
// scripted runs and commands on one game apart, and runs on different
// games never stand in each other's way.
bool HeadlessPlatform::AcquireSingleInstance(const std::string&) {
  return true;
}

bool HeadlessPlatform::LockGameDirectory(GameHolder& holder) {
  // Locks whatever directory is current at the time of the call. The lock is held by gameLock_ and
  // so lasts no longer than this object.
  return gameLock_.Acquire(".", options_.holder, holder);
}

void HeadlessPlatform::ExitProcess(int code) {
  Emit("exit " + std::to_string(code));
  // _Exit runs no destructors or atexit handlers and need not flush stdio, so buffered lines must
  // go out first. The mask makes the status of -1 equal to 255.
  std::fflush(stdout);
  std::_Exit(code & 0xFF);
}

namespace {

// The crash box of the headless run: its line on standard output, then the
// exit line, with nothing that allocates.
void PrintCrashBoxAndExit(const char* report) {
  char line[4200];
  size_t n = 0;
  auto add = [&](const char* text) {
    // Each pass may write two bytes, and the bound still leaves one for the closing newline: the
    // last pass starts at n = 4197 at most and ends at 4199, the last index of line. A longer
    // report is cut.
    for (; *text && n + 2 < sizeof line; ++text) {
      if (*text == '\n') {
        line[n++] = '\\';
        line[n++] = 'n';
      } else {
        line[n++] = *text;
      }
    }
  };
  add("messagebox Fatal error: ");
  add(report);
  line[n++] = '\n';
  const char exitLine[] = "exit -1\n";
  os::WriteStandardOutput(line, n);
  os::WriteStandardOutput(exitLine, sizeof exitLine - 1);
  // 255 is what ExitProcess would make of -1, matching the exit line just written.
  os::EndProcessNow(255);
}

}  // namespace

bool HeadlessPlatform::SyncFileToDisk(std::FILE* file) {
  return os::SyncFile(file);
}

void HeadlessPlatform::StartFileToDisk(std::FILE* file) {
  os::StartWriteback(file);
}

bool HeadlessPlatform::RenameOver(const std::string& from,
                                  const std::string& to) {
  return os::RenameOver(from, to);
}

bool HeadlessPlatform::SyncDirectory(const std::string& dir) {
  return os::SyncDirectory(dir);
}

void HeadlessPlatform::CopyOwner(const std::string& from,
                                 const std::string& to) {
  os::CopyOwner(from, to);
}

void HeadlessPlatform::InstallCrashHandler(const CrashSettings& settings) {
  CrashSettings s = settings;
  // Only the final step is replaced; the caller's other settings go through unchanged.
  s.showAndExit = PrintCrashBoxAndExit;
  os::InstallCrashHandlers(s);
}

bool HeadlessPlatform::HighResFrequency(int64_t& unitsPerSecond) {
  if (!options_.highResTimer) return false;
  unitsPerSecond = 1000000;
  return true;
}

int64_t HeadlessPlatform::HighResCounter() {
  // One tick is a millisecond and the frequency is a million per second, so 250 ticks read as
  // 250000. Widening before the multiplication keeps it from wrapping at 32 bits after about 71
  // minutes.
  return options_.highResTimer ? static_cast<int64_t>(ticks_) * 1000 : 0;
}

LocalTime HeadlessPlatform::GetLocalTime() { return os::CurrentLocalTime(); }

bool HeadlessPlatform::CreateMainWindow(const std::string&, int left, int top,
                                        int width, int height) {
  window_ = {left, top, width, height, ShowState::Hidden, false};
  return true;
}

void HeadlessPlatform::MoveWindow(int left, int top, int width, int height) {
  window_.left = left;
  window_.top = top;
  window_.width = width;
  window_.height = height;
}

void HeadlessPlatform::ShowWindow(ShowState state) {
  const ShowState before = window_.state;
  window_.state = state;
  // As on Windows, minimising deactivates with the minimised bit and
  // restoring activates again.
  if (state == ShowState::Minimized && before != ShowState::Minimized) {
    active_ = false;
    PushEvent({WM_ACTIVATE, WA_INACTIVE | (1u << 16), 0});
    PushEvent({WM_ACTIVATEAPP, 0, 0});
  } else if (state == ShowState::Normal && before == ShowState::Minimized) {
    active_ = true;
    PushEvent({WM_ACTIVATEAPP, 1, 0});
    PushEvent({WM_ACTIVATE, WA_ACTIVE, 0});
    PushEvent({WM_PAINT, 0, 0});
  }
}

void HeadlessPlatform::UserShowWindow(ShowState state) { ShowWindow(state); }

void HeadlessPlatform::UserActivate(bool active) {
  // Repeating the current state sends nothing, also after ShowWindow has already deactivated the
  // window by minimising it.
  if (active == active_) return;
  active_ = active;
  if (active) {
    PushEvent({WM_ACTIVATEAPP, 1, 0});
    PushEvent({WM_ACTIVATE, WA_ACTIVE, 0});
  } else {
    PushEvent({WM_ACTIVATE, WA_INACTIVE, 0});
    PushEvent({WM_ACTIVATEAPP, 0, 0});
  }
}

bool HeadlessPlatform::PollEvent(Message& out) { return events_.Pop(out); }

void HeadlessPlatform::SetKeyHeld(int vk, bool held) {
  if (held)
    held_.insert(vk);
  else
    held_.erase(vk);
}

int16_t HeadlessPlatform::AsyncKeyState(int vk) {
  // The top bit means down now, so a held key reads as negative. The low bit is never set.
  return IsKeyHeld(vk) ? static_cast<int16_t>(0x8000) : 0;
}

bool HeadlessPlatform::KeyboardState(uint8_t state[256]) {
  std::memset(state, 0, 256);
  for (int vk : held_)
    if (vk >= 0 && vk < 256) state[vk] = 0x80;
  return true;
}

bool HeadlessPlatform::RegisterHotKey(int id, uint32_t modifiers, int vk) {
  // There is one slot: a second registration replaces the first, whatever its id.
  hotKeyRegistered_ = true;
  hotKeyId_ = id;
  hotKeyModifiers_ = modifiers;
  hotKeyVk_ = vk;
  return true;
}

bool HeadlessPlatform::HotKeyRegistered(int& id, uint32_t& modifiers,
                                        int& vk) const {
  id = hotKeyId_;
  modifiers = hotKeyModifiers_;
  vk = hotKeyVk_;
  return hotKeyRegistered_;
}

bool HeadlessPlatform::InitKeyboardDevice() {
  keyboardDevice_ = options_.keyboardDevice;
  return keyboardDevice_;
}

bool HeadlessPlatform::ReadKeyboardDevice(uint8_t snapshot[256]) {
  // Needs InitKeyboardDevice to have succeeded and the window to be active; otherwise snapshot is
  // left untouched.
  if (!keyboardDevice_ || !active_) return false;
  std::memset(snapshot, 0, 256);
  for (int vk : held_) {
    const int scan = ScanCodeOfKey(vk);
    // The snapshot is indexed by scan code, not by virtual key, and 0 stands for a key that has
    // none.
    if (scan) snapshot[scan] = 0x80;
  }
  return true;
}

void HeadlessPlatform::Present(const uint8_t* frame, int pitch,
                               const uint8_t* paletteRgb) {
  // The window's frame is one block; a back surface's rows are apart.
  CopyRows(screen_.data(), 320, frame, pitch, 320, 200);
  std::memcpy(palette_.data(), paletteRgb, 768);
}

bool HeadlessPlatform::EnterFullScreen() {
  if (!options_.fullScreen) return false;
  backSurface_.emplace();
  window_.fullScreen = true;
  return true;
}

void HeadlessPlatform::LeaveFullScreen() {
  // Leaving twice, or without having entered, queues no repaint.
  if (!backSurface_) return;
  backSurface_.reset();
  window_.fullScreen = false;
  // Giving the desktop back repaints the window.
  PushEvent({WM_PAINT, 0, 0});
}

bool HeadlessPlatform::LockBackSurface(uint8_t*& frame, int& pitch) {
  return backSurface_ && backSurface_->Lock(frame, pitch);
}

void HeadlessPlatform::PresentBackSurface(const uint8_t* newPalette) {
  if (!backSurface_) return;
  // Ends the access that LockBackSurface gave before the pixels are read. A null newPalette keeps
  // the surface's current palette, which is copied to palette_ either way, so loading must come
  // before that copy.
  backSurface_->Unlock();
  if (newPalette) backSurface_->LoadPalette(newPalette);
  CopyRows(screen_.data(), kFrameWidth, backSurface_->pixels(),
           BackSurface::kPitch, kFrameWidth, kFrameHeight);
  std::memcpy(palette_.data(), backSurface_->palette(), palette_.size());
}

void HeadlessPlatform::MessageBox(const std::string& caption,
                                  const std::string& text, BoxStyle) {
  std::string escaped;
  for (char c : text) {
    // Newlines become the two characters \n so that a box stays one event line, in the same form
    // as the crash box.
    if (c == '\n')
      escaped += "\\n";
    else
      escaped += c;
  }
  Emit("messagebox " + caption + ": " + escaped);
}

void HeadlessPlatform::Beep() { Emit("beep"); }

}  // namespace vokra::platform
