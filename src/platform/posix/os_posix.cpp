// The operating-system services on POSIX systems.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/os_services.h"

namespace vokra::platform::os {

// An abstract-namespace socket: the kernel releases the name when the
// process ends, however it ends, so a crash leaves no stale lock.
bool InstanceLock::Acquire(const std::string& name) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t n = std::min(name.size(), sizeof(addr.sun_path) - 2);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return true;  // no lock to be had: do not refuse
  const auto len =
      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
    const bool taken = errno == EADDRINUSE;
    close(fd);
    return !taken;
  }
  handle_ = fd;
  return true;
}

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

bool RenameOver(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool SyncCurrentDirectory() {
  const int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = fsync(fd) == 0;
  return (close(fd) == 0) && ok;
}

LocalTime CurrentLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday,
          tm.tm_hour,        tm.tm_min,     tm.tm_sec};
}

void UseBinaryStandardStreams() {}

void WriteStandardOutput(const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = write(1, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

void EndProcessNow(int code) { _exit(code & 0xFF); }

}  // namespace vokra::platform::os
