// The C runtime's fopen takes a name in the code page: a UTF-8 name is
// opened through the wide one.
#include <cstdio>
#include <string>

#include "base/files.h"

namespace vokra {

std::FILE* OpenUtf8(const std::string& name, const char* mode) {
  const std::wstring wideMode(mode,
                              mode + std::char_traits<char>::length(mode));
  return _wfopen(PathOfUtf8(name).c_str(), wideMode.c_str());
}

}  // namespace vokra
