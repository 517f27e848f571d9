// The program's start-up: a fresh state, one instance, the recovery of an
// interrupted save, the crash handler, the frame clock's counter, and the
// window with its contents.
#include <cctype>
#include <string>

#include "core/commit_files.h"
#include "core/errors.h"
#include "core/file_watch.h"
#include "core/frame_clock.h"
#include "core/messages.h"
#include "core/pictures.h"
#include "core/pitch_data.h"
#include "core/program.h"
#include "core/shell.h"

namespace vokra {

using namespace win;

namespace {

constexpr const char* kInstanceLockName = "Ostrel_mutex";
// The tick count's rate, which the frame clock falls back to.
constexpr int64_t kTicksPerSecond = 1000;

std::string g_startRefusal;

}  // namespace

const char* GameInUseWords(platform::GameHolder holder) {
  switch (holder) {
    case platform::GameHolder::kEditor:
      return "the editor has this game open: close it first";
    case platform::GameHolder::kScript:
      return "vokra-script is working on this game: try again once it has "
             "finished";
    case platform::GameHolder::kCommand:
      return "another vokra command is working on this game: try again "
             "once it has finished";
    case platform::GameHolder::kUnknown:
      break;
  }
  return "another program is working on this game: try again once it has "
         "finished";
}

const std::string& StartRefusal() { return g_startRefusal; }

GameFilesStart StartOnGameFiles(platform::Platform& platform,
                                std::string& why) {
  ResetShellState();
  ResetMessageState();
  ResetFrameClockState();
  ResetPitchState();
  ResetPictureState();
  ResetFileWatchState();
  auto& s = Shell();
  for (const EditorMode& m : s.modes) m.reset();
  s.platform = &platform;
  InstallAllocationRetry();
  g_startRefusal.clear();
  if (!platform.AcquireSingleInstance(kInstanceLockName))
    return GameFilesStart::kOtherInstance;
  // Whatever the desktop, one program at a time on a game: another one's
  // save would otherwise be overwritten by what this one holds in memory.
  platform::GameHolder holder = platform::GameHolder::kUnknown;
  if (!platform.LockGameDirectory(holder)) {
    why = g_startRefusal = GameInUseWords(holder);
    return GameFilesStart::kGameInUse;
  }
  // Before any game file is read: a save that a run which died left half
  // done is finished or undone, so the files the program reads belong
  // together.
  std::string problem;
  if (!RecoverInterruptedCommit(problem)) {
    why = g_startRefusal =
        "the last save was interrupted and cannot be finished: " + problem;
    return GameFilesStart::kUnfinishedSave;
  }
  return GameFilesStart::kReady;
}

bool ProgramStart(platform::Platform& platform) {
  std::string why;
  const GameFilesStart start = StartOnGameFiles(platform, why);
  auto& s = Shell();
  s.screen = platform.ScreenSize();
  if (start == GameFilesStart::kOtherInstance) {
    s.exitCode = 0;
    return false;
  }
  if (start == GameFilesStart::kGameInUse ||
      start == GameFilesStart::kUnfinishedSave) {
    std::string text = why;
    if (start == GameFilesStart::kGameInUse)
      text = "Can't open the game: " + text;
    else
      text[0] =
          static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    platform.MessageBox("Error", text, {platform::BoxIcon::Error, false});
    s.exitCode = 1;
    return false;
  }
  platform::CrashSettings crash;
  crash.version = kProgramVersion;
  crash.appFlags = &s.appFlags;
  crash.winNTFlag = AF_WINNT;
  crash.terminatingFlag = AF_TERMINATING;
  crash.mainAddress = reinterpret_cast<uint64_t>(&RunProgram);
  platform.InstallCrashHandler(crash);
  if (!platform.IsWin9x()) s.appFlags |= AF_WINNT;
  auto& clock = FrameClock();
  int64_t frequency = 0;
  if (platform.HighResFrequency(frequency) && frequency > 0) {
    clock.unitsPerSecond = frequency;
    clock.highResAvailable = true;
  } else {
    clock.unitsPerSecond = kTicksPerSecond;
    if (s.appFlags & AF_WINNT)
      platform.MessageBox("Warning",
                          "High precision timer is unavailable. Highlights "
                          "mode will not function optimally.",
                          {platform::BoxIcon::Warning, false});
  }

  s.windowRect = {(s.screen.width - kWindowWidth) / 2,
                  (s.screen.height - kWindowHeight) / 2, kWindowWidth,
                  kWindowHeight};
  if (!platform.CreateMainWindow(kProgramTitle, s.windowRect.left,
                                 s.windowRect.top, s.windowRect.width,
                                 s.windowRect.height)) {
    s.exitCode = -1;
    return false;
  }
  s.windowCreated = true;
  if (WindowProc(WM_CREATE, 0, 0) == kWindowCreateFailed) {
    // Creation failed: the window is destroyed, which runs the clean-up.
    WindowProc(WM_DESTROY, 0, 0);
    platform.DestroyMainWindow();
    s.exitCode = -1;
    return false;
  }
  platform.ShowWindow(platform::ShowState::Normal);
  WindowProc(WM_PAINT, 0, 0);  // UpdateWindow
  s.paintPending = false;
  if (WatchAtStart()) StartWatching();
  return true;
}

}  // namespace vokra
