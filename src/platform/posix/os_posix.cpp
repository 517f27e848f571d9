// The operating-system services on POSIX systems.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/os_services.h"

extern char** environ;

namespace vokra::platform::os {

// An abstract-namespace socket: the kernel releases the name when the
// process ends, however it ends, so a crash leaves no stale lock.
bool InstanceLock::Acquire(const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // On Linux sun_path has 108 bytes, so at most 106 of the name count: longer names that agree in
  // those share one lock.
  const size_t n = std::min(name.size(), sizeof(addr.sun_path) - 2);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // no lock to be had: do not refuse
  // Every byte within this length belongs to an abstract name, so it stops right after the text:
  // trailing zeros would make another name.
  const auto len =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    // Read before close, which may change errno. Only a name in use refuses the start; other bind
    // errors let the program run unlocked.
    const bool taken = errno == EADDRINUSE;
    close(fd);
    return !taken;
  }
  handle_ = fd;
  return true;
}

namespace {

// The byte of the directory at which a holder of that kind keeps a shared
// record lock, beside the whole-directory lock: it does not keep anyone out
// and only tells the one refused who holds the game.
off_t MarkerByte(GameHolder kind) { return static_cast<off_t>(kind) + 1; }

#ifdef F_OFD_SETLK
bool MarkerLock(int fd, GameHolder kind, short type, int command) {
  struct flock l {};
  l.l_type = type;
  l.l_whence = SEEK_SET;
  l.l_start = MarkerByte(kind);
  l.l_len = 1;
  return fcntl(fd, command, &l) == 0 &&
         (command != F_OFD_GETLK || l.l_type != F_UNLCK);
}
#endif

GameHolder HolderOf(int fd) {
#ifdef F_OFD_SETLK
  for (GameHolder kind :
       {GameHolder::kEditor, GameHolder::kScript, GameHolder::kCommand})
    if (MarkerLock(fd, kind, F_WRLCK, F_OFD_GETLK)) return kind;
#else
  (void)fd;
#endif
  return GameHolder::kUnknown;
}

}  // namespace

// flock on the directory itself: no file is added to the game, the lock
// belongs to this open of it (closing other descriptors of the directory,
// as listing it does, keeps it), and the kernel drops it with the process.
bool GameLock::Acquire(const std::string& dir, GameHolder self,
                       GameHolder& holder) {
  Release();
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // nothing to lock: the program's reads will say
#ifdef F_OFD_SETLK
  // Marked before the lock is taken, so that a holder is always marked.
  MarkerLock(fd, self, F_RDLCK, F_OFD_SETLK);
#else
  (void)self;
#endif
  int r;
  do {
    r = flock(fd, LOCK_EX | LOCK_NB);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    const bool held = errno == EWOULDBLOCK;
    if (held) holder = HolderOf(fd);
    close(fd);
    // A file system without such locks: nothing to keep out.
    return !held;
  }
  handle_ = fd;
  return true;
}

void GameLock::Release() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
  handle_ = -1;
  marker_ = -1;  // the marker is a record lock of the same descriptor
}

GameLock::~GameLock() { Release(); }

ChildProcess::~ChildProcess() { Finish(); }

bool ChildProcess::Start(const std::vector<std::string>& argv,
                         std::string& error) {
  if (argv.empty()) {
    error = "no program given";
    return false;
  }
  int fds[2];
  // Close-on-exec keeps the write end out of the child, which would otherwise never see its input
  // end. The adddup2 copy on standard input stays open.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
  std::vector<char*> args;
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, hence strerror(failed) below and not errno.
  const int failed =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[0]);
  if (failed != 0) {
    close(fds[1]);
    error =
        std::string("cannot start ") + argv[0] + ": " + std::strerror(failed);
    return false;
  }
  // A program that stops reading must not end this one.
  signal(SIGPIPE, SIG_IGN);
  input_ = fds[1];
  process_ = pid;
  return true;
}

bool ChildProcess::Write(const uint8_t* data, size_t size) {
  if (input_ < 0) return false;
  // A pipe may take fewer bytes than offered, so the rest is offered again. On false, part of the
  // data may already have gone.
  while (size > 0) {
    const ssize_t n = write(static_cast<int>(input_), data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int ChildProcess::Finish() {
  // Closing the pipe ends the child's input. Waiting first would hang on a child that reads to the
  // end.
  if (input_ >= 0) close(static_cast<int>(input_));
  input_ = -1;
  if (process_ < 0) return -1;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(static_cast<pid_t>(process_), &status, 0);
  } while (r < 0 && errno == EINTR);
  // With both members at -1, a second call, such as the destructor's, returns -1 without waiting.
  process_ = -1;
  if (r < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr || name.empty()) return false;
  const std::string dirs = path;
  size_t start = 0;
  // The <= visits an empty last entry too: "/bin:" gives "/bin", then "." at start 5. An empty
  // entry means the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string full = dir + "/" + name;
    struct stat st {};
    // Directories often carry the execute bit as well, so only regular files count.
    if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        access(full.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

Answer AskYesNo(const std::string& title, const std::string& text) {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1)
    return Answer::kNoOneToAsk;
  std::printf("%s\n\n%s (y/n) ", title.c_str(), text.c_str());
  std::fflush(stdout);
  char line[64];
  // End of input or a read error counts as no; otherwise only the first character decides, so
  // "yes" is a yes and " y" is not.
  if (std::fgets(line, sizeof line, stdin) == nullptr) return Answer::kNo;
  return line[0] == 'y' || line[0] == 'Y' ? Answer::kYes : Answer::kNo;
}

void Tell(const std::string& title, const std::string& text, bool error) {
  std::fprintf(error ? stderr : stdout, "%s: %s\n", title.c_str(),
               text.c_str());
}

std::string DirectoryForOpenedFiles() { return "."; }

bool FilesAreDropped() { return false; }

// The Linux desktop's associations come with an installed package's
// desktop entry; a command line opens a package as it is.
bool RegisterPackageType(bool, std::string&, std::string& error) {
  error =
      "this is for Windows, where it makes a double-click on a .vokramod "
      "file open it with vokra.exe; here, run vokra PACKAGE.vokramod in the "
      "game directory";
  return false;
}

bool LeaveOwnConsole() { return false; }

// User and display are part of the name, as in "name.1000.:0", so other users or displays get an
// instance of their own.
std::string DesktopInstanceName(const std::string& name) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr) display = std::getenv("WAYLAND_DISPLAY");
  return name + "." + std::to_string(::getuid()) + "." +
         (display != nullptr ? display : "");
}

InstanceLock::~InstanceLock() {
  if (handle_ >= 0) close(static_cast<int>(handle_));
}

bool SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

void StartWriteback(std::FILE* file) {
  if (std::fflush(file) != 0) return;
#ifdef __linux__
  // Only a hint: a failure shows in the sync that follows.
  sync_file_range(fileno(file), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// A rename is recorded in the directory, so syncing the file alone does not make its new name
// durable.
bool SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  // close stands first so that it runs even when fsync failed.
  return (close(fd) == 0) && ok;
}

void CopyOwner(const std::string& from, const std::string& to) {
  struct stat model {
  }, now{};
  if (stat(from.c_str(), &model) != 0 || lstat(to.c_str(), &now) != 0) return;
  if (model.st_uid == now.st_uid && model.st_gid == now.st_gid) return;
  // Only root may give a file away: for anyone else this fails, and the
  // file stays as the system made it.
  [[maybe_unused]] const int given =
      lchown(to.c_str(), model.st_uid, model.st_gid);
}

LocalTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // tm counts years from 1900 and months from 0: 124 and 2 become 2024 and 3.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
          tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

void FailWritesPastFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

void UseBinaryStandardStreams() {}

// Goes past stdio's buffer, so text still waiting in stdout comes out after this.
void WriteStandardOutput(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = write(1, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

// _exit runs no destructors or exit handlers and flushes no stdio buffers. The mask keeps the low
// eight bits: -1 becomes 255.
void EndProcessNow(int code) { _exit(code & 0xFF); }

}  // namespace vokra::platform::os
