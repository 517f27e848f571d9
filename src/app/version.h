// What the programs say of themselves for --version.
#pragma once

#include <string>

#include "base/program_version.h"

#ifndef VOKRA_BUILD_INFO
#define VOKRA_BUILD_INFO "unknown build"
#endif

namespace vokra {

// "vokra-editor v0.91" (the project's version) and a line saying which
// build it is.
inline std::string VersionText(const char* program) {
  return std::string(program) + " v" VOKRA_VERSION "\nbuild " +
         VOKRA_BUILD_INFO;
}

}  // namespace vokra
