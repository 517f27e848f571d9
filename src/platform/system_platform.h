// What the back ends of a real window share: the operating system's files,
// local time, crash handlers and single-instance lock, the keyboard device
// read from the window's key state, and full screen as a back surface that
// the core draws into and the back end shows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/back_surface.h"
#include "platform/os_services.h"
#include "platform/platform.h"

namespace vokra::platform {

class SystemPlatform : public Platform {
 public:
  // The system's lock, under the name the editor holds on this desktop:
  // the editors of different users and displays keep apart, as the
  // sessions of Windows keep their mutexes apart.
  bool AcquireSingleInstance(const std::string& name) override {
    return instanceLock_.Acquire(os::DesktopInstanceName(name));
  }

  // The editor's lock on its game, whatever the desktop: this is what keeps
  // vokra and other editors off the files it holds in memory.
  bool LockGameDirectory(GameHolder& holder) override {
    return gameLock_.Acquire(".", GameHolder::kEditor, holder);
  }

  bool IsWin9x() override { return false; }

  void InstallCrashHandler(const CrashSettings& settings) override {
    CrashSettings s = settings;
    s.showAndExit = showCrashAndExit_;
    os::InstallCrashHandlers(s);
  }

  bool SyncFileToDisk(std::FILE* file) override { return os::SyncFile(file); }
  void StartFileToDisk(std::FILE* file) override { os::StartWriteback(file); }
  bool RenameOver(const std::string& from, const std::string& to) override {
    return os::RenameOver(from, to);
  }
  bool SyncDirectory(const std::string& dir) override {
    return os::SyncDirectory(dir);
  }
  void CopyOwner(const std::string& from, const std::string& to) override {
    os::CopyOwner(from, to);
  }

  LocalTime GetLocalTime() override { return os::CurrentLocalTime(); }

  bool InitKeyboardDevice() override {
    keyboardDevice_ = true;
    return true;
  }

  // Like a foreground keyboard device: no snapshot while the window does
  // not have the keyboard.
  bool ReadKeyboardDevice(uint8_t snapshot[256]) override {
    return keyboardDevice_ && IsActiveWindow() && SnapshotKeys(snapshot);
  }

  void ReleaseKeyboardDevice() override { keyboardDevice_ = false; }

  bool LoadDisplayLibrary() override { return true; }

  bool LockBackSurface(uint8_t*& frame, int& pitch) override {
    BackSurface* back = FullScreenBack();
    return back && back->Lock(frame, pitch);
  }

  void PresentBackSurface(const uint8_t* newPalette) override {
    WaitVerticalBlank();
    BackSurface* back = FullScreenBack();
    if (!back) return;
    back->Unlock();
    if (newPalette) back->LoadPalette(newPalette);
    ShowBack();
  }

  // Neither window has a vertical blank to wait for: nothing paces the
  // display.
  void WaitVerticalBlank() override {}

  // Called on activation in full screen, before the core presents. The
  // back surface is ordinary memory, so nothing was lost.
  void RestoreSurfaces() override {}

 protected:
  explicit SystemPlatform(void (*showCrashAndExit)(const char* report))
      : showCrashAndExit_(showCrashAndExit) {}

  // The keys held now: kKeyStateDown at each one's device code.
  virtual bool SnapshotKeys(uint8_t snapshot[256]) = 0;
  // The back surface while in full screen, else none.
  virtual BackSurface* FullScreenBack() = 0;
  // Shows a whole frame of the back surface on the screen.
  virtual void ShowBackFrame(const BackSurface& back) = 0;

  // The back surface on the screen, unless the core is drawing into it.
  void ShowBack() {
    const BackSurface* back = FullScreenBack();
    if (back && !back->locked()) ShowBackFrame(*back);
  }

  // Black on the screen before it goes back to the window, rather than the
  // last frame at the wrong size.
  void BlackOutBack() {
    BackSurface* back = FullScreenBack();
    if (!back) return;
    back->BlackOut();
    ShowBack();
  }

 private:
  void (*showCrashAndExit_)(const char* report);
  os::InstanceLock instanceLock_;
  os::GameLock gameLock_;
  bool keyboardDevice_ = false;
};

}  // namespace vokra::platform
