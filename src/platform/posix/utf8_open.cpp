// File names are bytes here: a UTF-8 name is opened as it is.
#include <cstdio>
#include <string>

#include "base/files.h"

namespace vokra {

std::FILE* OpenUtf8(const std::string& name, const char* mode) {
  return std::fopen(name.c_str(), mode);
}

}  // namespace vokra
