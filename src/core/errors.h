// The text of a failed start-up, and what happens when memory runs out.
#pragma once

#include <functional>
#include <string>

namespace vokra {

// Start-up error text.
void ResetInitErrorText();
// No text at all, as in a fresh process.
void ClearInitErrorText();
void ReportInitError(const std::string& reason);
const std::string& InitErrorText();

// Makes every failed allocation retry with growing pauses, then end the
// program through OutOfMemory.
void InstallAllocationRetry();
// A new message: the retries of the last one are forgotten.
void ForgetAllocationRetries();
// Runs an allocation whose failure the caller reports itself: false when
// memory ran out (one attempt, no retries).
bool TryAllocate(const std::function<void()>& allocate);
// Ends the program after "Out of memory!"; never returns.
[[noreturn]] void OutOfMemory();

}  // namespace vokra
