// The SDL2 back end: the real window on Linux. The class itself lives in
// sdl_platform.cpp so that no SDL header reaches the program's other files.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"

namespace vokra::platform {

// Starts SDL's video subsystem on a real display (X11 or Wayland); without
// one, nullptr and the reason in noDisplay.
std::unique_ptr<Platform> CreateSdlPlatform(std::string& noDisplay);

// The crash report's box, shown by a fresh image of the program that the
// crash handler starts with this argument and the report; returns the
// exit code.
inline constexpr const char* kCrashBoxArgument = "--vokra-crash-box";
int ShowCrashBox(const char* report);

}  // namespace vokra::platform
