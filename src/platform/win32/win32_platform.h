// The Windows back end: the real window on Windows, with the Windows API
// only. The class itself lives in win32_platform.cpp so that no Windows
// header reaches the program's other files.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vokra::platform {

std::unique_ptr<Platform> CreateWin32Platform();

}  // namespace vokra::platform
