// The C runtime's fopen takes a name in the code page: a UTF-8 name is
// opened through the wide one.
#include <windows.h>

#include <cstdio>
#include <string>

#include "base/files.h"

namespace vokra {

std::FILE* OpenUtf8(const std::string& name, const char* mode) {
  const std::wstring wideMode(mode,
                              mode + std::char_traits<char>::length(mode));
  return _wfopen(PathOfUtf8(name).c_str(), wideMode.c_str());
}

bool FileStamp(const std::string& name, uint64_t& size, int64_t& modified) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(PathOfUtf8(name).c_str(), GetFileExInfoStandard,
                            &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return false;
  size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // Tenths of microseconds.
  modified = static_cast<int64_t>(
      (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
      data.ftLastWriteTime.dwLowDateTime);
  return true;
}

}  // namespace vokra
