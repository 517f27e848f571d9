#include "core/errors.h"

#include <cstdlib>
#include <new>
#include <string_view>

#include "core/shell.h"

namespace vokra {

namespace {

std::string g_initErrorText;
// The text and its new line fit a buffer of 1024 bytes with the terminator.
constexpr size_t kInitErrorLimit = 1022;
constexpr std::string_view kReasonHeading = "Reason:\n";

// Ordinary allocations give up after this many failures in one message.
constexpr int kAllocationAttempts = 10;
// The pause before a retry grows by this much with each failure.
constexpr uint32_t kRetryPauseStepMs = 8;

int g_failedAllocations = 0;
bool g_allocationMayFail = false;

// Each failed allocation comes here. Ordinary allocations retry with
// growing pauses and then end the program; allocations whose failure the
// caller reports give up at once.
void RetryOrDie() {
  if (g_allocationMayFail) throw std::bad_alloc();
  ++g_failedAllocations;
  if (g_failedAllocations >= kAllocationAttempts) OutOfMemory();
  if (Shell().platform)
    Shell().platform->Sleep(static_cast<uint32_t>(g_failedAllocations - 1) *
                            kRetryPauseStepMs);
}

}  // namespace

void InstallAllocationRetry() { std::set_new_handler(RetryOrDie); }

void ForgetAllocationRetries() { g_failedAllocations = 0; }

bool TryAllocate(const std::function<void()>& allocate) {
  g_allocationMayFail = true;
  bool ok = true;
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  g_allocationMayFail = false;
  return ok;
}

void OutOfMemory() {
  auto& s = Shell();
  auto& p = Platform();
  if (s.appFlags & AF_FULLSCREEN) {
    p.LeaveFullScreen();
    s.appFlags &= ~AF_FULLSCREEN;
  }
  p.ShowCursor(true);
  s.appFlags |= AF_TERMINATING;
  p.ShowWindow(platform::ShowState::Hidden);
  p.MessageBox("Error", "Out of memory!", {});
  p.ExitProcess(1);
  std::abort();  // not reached: ExitProcess ends the process
}

void ResetInitErrorText() { g_initErrorText = "Can't init!\n\n"; }

void ClearInitErrorText() { g_initErrorText.clear(); }

void ReportInitError(const std::string& reason) {
  std::string& text = g_initErrorText;
  if (text.size() >= kInitErrorLimit) return;  // full: further reasons drop
  // The heading only when it fits with its terminator.
  if (kInitErrorLimit - text.size() > kReasonHeading.size())
    text += kReasonHeading;
  for (char c : reason) {
    if (text.size() >= kInitErrorLimit) break;
    text += c;
  }
  text += '\n';
}

const std::string& InitErrorText() { return g_initErrorText; }

}  // namespace vokra
