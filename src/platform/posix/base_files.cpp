// File names are bytes here: a UTF-8 name is opened as it is.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "base/files.h"

namespace vokra {

std::FILE* OpenUtf8(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

bool FileStamp(const std::string& name, uint64_t& size, int64_t& modified) {
  struct stat st {};
  if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  constexpr int64_t kNanosPerSecond = 1000000000;
  size = static_cast<uint64_t>(st.st_size);
  modified = static_cast<int64_t>(st.st_mtim.tv_sec) * kNanosPerSecond +
             st.st_mtim.tv_nsec;
  return true;
}

}  // namespace vokra
