// The program entry, split so that a back end with a real event loop and the
// scripted headless runner can both drive it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vokra {

// The first steps of the start-up, all that a program working on the game's
// files without the window needs: one instance at a time, the game's lock,
// and an interrupted save finished or undone. Where the game cannot be
// worked on, why says so in words for the user ("the editor has this game
// open: close it first").
enum class GameFilesStart {
  kReady,
  kOtherInstance,
  kGameInUse,
  kUnfinishedSave
};
GameFilesStart StartOnGameFiles(platform::Platform& platform, std::string& why);

// Who holds a game, in words for the one refused it ("the editor has this
// game open: close it first").
const char* GameInUseWords(platform::GameHolder holder);

// Start-up up to the main loop. False when the program has already ended
// (second instance, the game held by another program, failed window
// creation); the code is in ExitCode().
bool ProgramStart(platform::Platform& platform);
// Why the last start-up would not work on the game, in the words of
// StartOnGameFiles; "" when it did, or ended for another reason.
const std::string& StartRefusal();
// Dispatches everything that is ready now without waiting: input events,
// posted messages, a pending paint, due timers and due frames. False once
// the program has ended.
bool ProgramPump();
// Microseconds until the core next has something to do by itself (a timer
// or a frame), or -1 when only a new event can wake it.
int64_t ProgramIdleTimeout();
int ProgramExitCode();

// Start-up and the main loop until the program ends: the whole program for
// a back end whose WaitForEvent really sleeps. Returns the exit code.
int RunProgram(platform::Platform& platform);

}  // namespace vokra
