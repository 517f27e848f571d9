// The window procedure: what every message to the main window does.
#pragma once

#include <cstdint>

namespace vokra {

// WM_CREATE's answer that stops the window being made.
inline constexpr intptr_t kWindowCreateFailed = -1;

intptr_t WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam);

}  // namespace vokra
