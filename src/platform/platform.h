// The one door between the portable core and the operating system.
//
// The core is written in Windows terms (virtual-key codes, window messages,
// message boxes); every back end translates its own events into those terms
// and offers the few services below. The core owns the message queue, the
// timers, the frame clock and the 8-bit frame; a back end only delivers
// input, tells the time, waits, and shows what it is given.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vokra::platform {

// A window message as the core's window procedure receives it.
struct Message {
  uint32_t msg = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

struct FrameOrigin {
  int x = 0;
  int y = 0;
};

struct LocalTime {
  int year = 0, month = 0, day = 0, dayOfWeek = 0;  // dayOfWeek: 0 = Sunday
  int hour = 0, minute = 0, second = 0;
};

enum class ShowState { Normal, Minimized, Hidden };

// The kinds of program that work on a game, as the one holding a game
// directory's lock is named to the one refused it; kUnknown where the
// system cannot tell which.
enum class GameHolder { kEditor, kScript, kCommand, kUnknown };

enum class BoxIcon { None, Error, Warning };

// Message-box flags mirror the few the program uses.
struct BoxStyle {
  BoxIcon icon = BoxIcon::None;
  bool taskModal = false;
};

// A key down: in AsyncKeyState's answer, and in the bytes of a keyboard
// state or a keyboard-device snapshot.
inline constexpr int16_t kAsyncKeyDown = static_cast<int16_t>(0x8000);
inline constexpr uint8_t kKeyStateDown = 0x80;

// Modifier bits for RegisterHotKey, as the Windows MOD_ values.
inline constexpr uint32_t kModAlt = 0x1;
inline constexpr uint32_t kModControl = 0x2;
inline constexpr uint32_t kModShift = 0x4;
inline constexpr uint32_t kModWin = 0x8;

// What the handler needs to know, set up before anything can fault.
struct CrashSettings {
  const char* version = "";                     // the core gives its own
  const volatile uint32_t* appFlags = nullptr;  // AF_WINNT, AF_TERMINATING
  uint32_t winNTFlag = 0;
  uint32_t terminatingFlag = 0;
  uint64_t mainAddress = 0;
  // Shows the report and ends the process; runs inside the handler, so it
  // must be async-signal-safe. When none, the report goes to stderr.
  void (*showAndExit)(const char* report) = nullptr;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- process -----------------------------------------------------------
  // Takes the named single-instance lock. False when another running
  // instance holds it (the caller then ends at once with exit code 0).
  virtual bool AcquireSingleInstance(const std::string& name) = 0;
  // Takes the lock on the game directory (the current directory) that every
  // program holds while it works on a game, whatever the desktop: kept
  // until the platform goes or the process ends, however it ends. False
  // when another program holds it; holder then says which kind.
  virtual bool LockGameDirectory(GameHolder& holder) = 0;
  // True only where the program runs as on Windows 95, 98 or Me (the
  // headless back end can pretend to); the core treats every other system
  // as the NT family.
  virtual bool IsWin9x() = 0;
  // Ends the process at once with the given code. Never returns.
  [[noreturn]] virtual void ExitProcess(int code) = 0;
  // The crash report for faults anywhere in the program: installed first
  // thing at start-up.
  virtual void InstallCrashHandler(const CrashSettings& settings) = 0;

  // --- files -------------------------------------------------------------
  // Pushes a written file's data to the disk, so that renaming it over
  // another cannot leave a torn file after a power cut; true on success.
  virtual bool SyncFileToDisk(std::FILE* file) = 0;
  // Starts putting a written file's data on the disk without waiting, so
  // that the files of one save go there together before each is synced.
  virtual void StartFileToDisk(std::FILE* file) = 0;
  // Renames from over to, replacing a file of that name; true on success.
  // (On Windows a plain rename fails when the target exists.)
  virtual bool RenameOver(const std::string& from, const std::string& to) = 0;
  // Makes the renames and removals in a directory (the game directory is
  // ".") durable.
  virtual bool SyncDirectory(const std::string& dir) = 0;
  // Gives a file the owner and group of another where this process may, so
  // that a save made by another user (root) leaves the game's files their
  // owner's; nothing where it may not, or the system has no owners.
  virtual void CopyOwner(const std::string& from, const std::string& to) = 0;

  // --- time --------------------------------------------------------------
  virtual uint32_t TickCount() = 0;  // milliseconds, wrapping
  // Frequency of the high-resolution counter; false when there is none.
  virtual bool HighResFrequency(int64_t& unitsPerSecond) = 0;
  virtual int64_t HighResCounter() = 0;
  virtual LocalTime GetLocalTime() = 0;
  virtual void Sleep(uint32_t ms) = 0;

  // --- window ------------------------------------------------------------
  virtual Size ScreenSize() = 0;
  // Creates the (not yet shown) borderless main window at the given outer
  // rectangle. False on failure.
  virtual bool CreateMainWindow(const std::string& title, int left, int top,
                                int width, int height) = 0;
  virtual void DestroyMainWindow() = 0;
  virtual void MoveWindow(int left, int top, int width, int height) = 0;
  // Places the window among the topmost windows (SetWindowPos HWND_TOPMOST).
  virtual void SetTopmost() = 0;
  virtual void ShowWindow(ShowState state) = 0;
  virtual ShowState GetShowState() = 0;
  virtual void SetMouseCapture(bool on) = 0;
  virtual void ShowCursor(bool show) = 0;
  virtual void SetBusyCursor() = 0;
  virtual void SetFocus() = 0;
  virtual bool IsActiveWindow() = 0;

  // --- input -------------------------------------------------------------
  // Takes the next translated input or window event, if any, without
  // waiting. Events are key downs and ups (WM_KEYDOWN, WM_SYSKEYDOWN, ...
  // with virtual-key codes), mouse messages in client coordinates,
  // activation, close, display change, hot key and paint requests.
  virtual bool PollEvent(Message& out) = 0;
  // Sleeps until an event may be waiting or timeoutMicros have passed
  // (negative: no time limit). Spurious early returns are allowed.
  virtual void WaitForEvent(int64_t timeoutMicros) = 0;
  // GetAsyncKeyState: kAsyncKeyDown set while the key is down.
  virtual int16_t AsyncKeyState(int vk) = 0;
  // GetKeyboardState: 256 bytes by virtual-key code, kKeyStateDown set when
  // down.
  // False when the state could not be read.
  virtual bool KeyboardState(uint8_t state[256]) = 0;
  // System-wide hot key; false where the desktop does not allow it.
  virtual bool RegisterHotKey(int id, uint32_t modifiers, int vk) = 0;
  // Gives the window the shortest repeat delay and fastest repeat rate for
  // its own keys (on = true at creation, false at exit). Must not change
  // the desktop's settings on systems where those are global to the user.
  virtual void SetFastKeyRepeat(bool on) = 0;

  // Optional keyboard device: snapshots by scan code (DIK_ values).
  virtual bool InitKeyboardDevice() = 0;
  virtual bool ReadKeyboardDevice(uint8_t snapshot[256]) = 0;
  virtual void ReleaseKeyboardDevice() = 0;

  // --- output ------------------------------------------------------------
  // Shows a 320x200 frame of palette indices, rows `pitch` bytes apart,
  // coloured by 256 entries of {red, green, blue} 8-bit intensities,
  // magnified four times in the window.
  virtual void Present(const uint8_t* frame, int pitch,
                       const uint8_t* paletteRgb) = 0;
  // Where the frame about to be shown lies on a larger picture that does
  // not move (the pitch, while a view of it scrolls); nothing for a frame
  // that is no such view. Only a hint: a back end that keeps what it
  // showed may move that by the change since the last frame shown, and
  // draw the rest; what it shows is still the frame. Ignored by default.
  virtual void HintFrameOrigin(std::optional<FrameOrigin> origin) {
    static_cast<void>(origin);
  }
  // Blocks until the user closes the box.
  virtual void MessageBox(const std::string& caption, const std::string& text,
                          BoxStyle style) = 0;
  virtual void Beep() = 0;

  // --- optional full-screen display -------------------------------------
  virtual bool LoadDisplayLibrary() = 0;
  virtual bool EnterFullScreen() = 0;
  virtual void LeaveFullScreen() = 0;
  virtual bool LockBackSurface(uint8_t*& frame, int& pitch) = 0;
  // Unlocks the back surface and shows it, after the vertical blank; from
  // then on in newPalette's colours where one is given (loaded at the
  // blank), in the screen's colours as they were otherwise.
  virtual void PresentBackSurface(const uint8_t* newPalette) = 0;
  virtual void WaitVerticalBlank() = 0;
  virtual void RestoreSurfaces() = 0;
};

}  // namespace vokra::platform
