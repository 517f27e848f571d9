// The operating-system services on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "platform/os_services.h"

namespace vokra::platform::os {

namespace {

// The file names the core works with are in the system's code page, as the
// C runtime's fopen reads them.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        out.data(), n);
  return out;
}

}  // namespace

// A named mutex: the system releases it when the process ends, however it
// ends. Backslashes separate the system's name spaces, so a name made from a
// path uses slashes instead.
bool InstanceLock::Acquire(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    if (c == '\\') c = '/';
  HANDLE mutex = CreateMutexA(nullptr, FALSE, key.c_str());
  if (mutex == nullptr) return true;  // cannot tell: let this one run
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return false;
  }
  handle_ = reinterpret_cast<intptr_t>(mutex);
  return true;
}

std::string DesktopInstanceName(const std::string& name) { return name; }

InstanceLock::~InstanceLock() {
  if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool SyncFile(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  const intptr_t handle = _get_osfhandle(_fileno(file));
  if (handle == -1) return false;
  return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// MoveFileEx with MOVEFILE_WRITE_THROUGH returns only once the rename is on
// the disk: there is nothing left to flush.
bool SyncCurrentDirectory() { return true; }

LocalTime CurrentLocalTime() {
  SYSTEMTIME t{};
  ::GetLocalTime(&t);
  return {t.wYear, t.wMonth,  t.wDay,   t.wDayOfWeek,
          t.wHour, t.wMinute, t.wSecond};
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void WriteStandardOutput(const char* text, size_t size) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  while (size > 0 && out != nullptr && out != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    if (!WriteFile(out, text, static_cast<DWORD>(size), &written, nullptr) ||
        written == 0)
      return;
    text += written;
    size -= written;
  }
}

void EndProcessNow(int code) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  ExitProcess(static_cast<UINT>(code));  // not reached
}

}  // namespace vokra::platform::os
