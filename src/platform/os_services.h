// What the back ends need from the operating system beyond their own
// window: a named single-instance lock, durable file replacement, the fault
// handler, the local time, and output that is safe inside a fault handler.
// posix/ and win32/ implement it; a back end never calls the system for
// these itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vokra::platform::os {

// A lock that other processes see by its name, held until the object goes
// or the process ends, however it ends.
class InstanceLock {
 public:
  InstanceLock() = default;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  ~InstanceLock();
  // False only when another process holds the name; when the system cannot
  // tell, the lock counts as taken by this one.
  bool Acquire(const std::string& name);

 private:
  intptr_t handle_ = -1;
};

// The lock every program working on a game holds on its directory: an OS
// lock the system drops with the process, so that a crash leaves nothing
// behind, and one lock for every spelling of the directory (links,
// relative paths, another case on Windows). Programs on different games
// never meet.
class GameLock {
 public:
  GameLock() = default;
  GameLock(const GameLock&) = delete;
  GameLock& operator=(const GameLock&) = delete;
  ~GameLock();
  // Takes the lock on dir as a program of kind self. False only when
  // another process holds it (holder then says which kind); where the
  // system has no such locks for the directory, there is nothing to keep
  // out and the lock counts as taken.
  bool Acquire(const std::string& dir, GameHolder self, GameHolder& holder);
  void Release();

 private:
  intptr_t handle_ = -1;
  intptr_t marker_ = -1;  // says the kind, where the lock itself cannot
};

// The name under which the desktop editor holds its lock: per user and
// display on X11 and Wayland (where each desktop runs its own), the name
// itself on Windows. Other programs that must not work beside the editor
// (the command-line tool) take the same name.
std::string DesktopInstanceName(const std::string& name);

// A program run with its arguments as they are (never through a shell, so
// that no name can become a command), its standard input a pipe from here
// and its output and errors those of this process.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Ends the pipe and waits for the program, if still running.
  ~ChildProcess();
  // Starts argv[0], looked up on the PATH; false with the reason.
  bool Start(const std::vector<std::string>& argv, std::string& error);
  // False once the program has stopped reading.
  bool Write(const uint8_t* data, size_t size);
  // Ends the pipe and waits: the program's exit status, or -1 when it did
  // not end by itself.
  int Finish();

 private:
  intptr_t input_ = -1;
  intptr_t process_ = -1;
};

// Whether a program of that name is on the PATH.
bool ProgramOnPath(const std::string& name);
// Whether standard error is a terminal (where a progress line may be drawn
// over itself).
bool StandardErrorIsTerminal();

// A question for someone who opened a file with the program rather than
// typed a command: a system message box with Yes and No on Windows, the
// terminal elsewhere (kNoOneToAsk when there is none).
enum class Answer { kYes, kNo, kNoOneToAsk };
Answer AskYesNo(const std::string& title, const std::string& text);
// A message for the same person: a message box on Windows (an error's with
// its icon), standard output or error elsewhere.
void Tell(const std::string& title, const std::string& text, bool error);
// Where a file opened with the program applies: on Windows the directory
// the program's .exe is in (players keep it in the game directory and drop
// files on it), elsewhere the current directory.
std::string DirectoryForOpenedFiles();
// Whether players open files with the program by dropping them on its file
// (Windows), rather than by naming them after it on a command line.
bool FilesAreDropped();
// Makes this program the one that opens mod packages (.vokramod) for the
// current user only, with its icon, or (on false) undoes exactly that,
// leaving another program's association alone. said: what was done and
// found, in lines for the user. False with what failed; where the system
// has no such registration (everywhere but Windows), false with why.
bool RegisterPackageType(bool on, std::string& said, std::string& error);
// Lets go of a console window the system opened only for this program (on
// Windows, when it was started from Explorer, Run or a shortcut): the
// message boxes say everything. True when it did, as no one would read
// what the program writes; nothing and false elsewhere.
bool LeaveOwnConsole();

// Pushes a written file's data to the disk; true on success.
bool SyncFile(std::FILE* file);
// Starts writing a file's data out without waiting for it, where the
// system can (Linux): a later SyncFile then finds it on its way. Without
// writing out several files first, each one's sync makes the system write
// and commit them one by one.
void StartWriteback(std::FILE* file);
// Renames from over to, replacing a file of that name, and makes the rename
// durable as far as the system allows; true on success.
bool RenameOver(const std::string& from, const std::string& to);
// Flushes a directory's entries to the disk (where renames need that to
// survive a power cut); true on success.
bool SyncDirectory(const std::string& dir);
// The owner and group of from given to to, where the process may.
void CopyOwner(const std::string& from, const std::string& to);

// Installs the handler that reports a fault of any kind in the program.
// It makes writes past the file-size limit fail as well (below).
void InstallCrashHandlers(const CrashSettings& settings);
// A write past the system's file-size limit (ulimit -f) fails with EFBIG,
// which the program reports like any failed write and cleans up after,
// instead of the system ending the program in the middle of it. Every
// program does this first; nothing where the system has no such limit.
void FailWritesPastFileSizeLimit();

// The program's arguments as UTF-8 where the system gives them in UTF-16
// (Windows, whose argv is in the code page and loses what it cannot
// show), elsewhere argv's bytes as they are.
std::vector<std::string> ProgramArguments(int argc, char** argv);

LocalTime CurrentLocalTime();

// Standard output and error write their bytes as they are: the lines a
// program prints end in "\n" on every system.
void UseBinaryStandardStreams();

// Safe inside the fault handler: no allocation, no locks.
void WriteStandardOutput(const char* text, size_t size);
[[noreturn]] void EndProcessNow(int code);

}  // namespace vokra::platform::os
