// The SDL2 back end: the real window on Linux. The class itself lives in
// sdl_platform.cpp so that no SDL header reaches the program's other files.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vokra::platform {

// Starts SDL's video subsystem. A platform whose start failed still exists;
// its CreateMainWindow then fails and the program ends the usual way.
std::unique_ptr<Platform> CreateSdlPlatform();

}  // namespace vokra::platform
