// The text of a failed start-up, and what happens when memory runs out.
#pragma once

#include <functional>
#include <string>

namespace vokra {

// Start-up error text.
void ResetInitErrorText();
void ReportInitError(const std::string& reason);
const std::string& InitErrorText();

// Runs an allocation whose failure the caller reports itself: false when
// memory ran out (one attempt, no retries).
bool TryAllocate(const std::function<void()>& allocate);
// Ends the program after "Out of memory!"; never returns.
[[noreturn]] void OutOfMemory();

}  // namespace vokra
