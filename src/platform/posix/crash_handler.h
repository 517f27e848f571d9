// The fault handler of POSIX systems, which every back end there installs.
#pragma once

#include "platform/platform.h"

namespace vokra::platform {

// Installs the handlers for the fatal signals (segmentation fault, bus
// error, illegal instruction, floating-point exception).
void InstallCrashHandlers(const CrashSettings& settings);

}  // namespace vokra::platform
