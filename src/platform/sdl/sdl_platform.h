// The SDL2 back end: the real window on Linux. The class itself lives in
// sdl_platform.cpp so that no SDL header reaches the program's other files.
#pragma once

#include <memory>

#include "platform/platform.h"

namespace vokra::platform {

// Starts SDL's video subsystem. A platform whose start failed still exists;
// its CreateMainWindow then fails and the program ends the usual way.
std::unique_ptr<Platform> CreateSdlPlatform();

// The crash report's box, shown by a fresh image of the program that the
// crash handler starts with this argument and the report; returns the
// exit code.
inline constexpr const char* kCrashBoxArgument = "--vokra-crash-box";
int ShowCrashBox(const char* report);

}  // namespace vokra::platform
