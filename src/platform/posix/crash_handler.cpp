// The crash report on POSIX systems: handlers for the fatal signals that
// write the report with async-signal-safe calls only.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/crash_report.h"
#include "platform/os_services.h"

namespace vokra::platform {

namespace {

// Turns a fatal signal into a crash report in Windows terms, appends it to errlog.txt and ends the
// process. InstallCrashHandlers must run first: it fills the globals below, which Handler later
// reads, because little may be called safely inside a signal handler. Handler then sets the
// terminating flag, gathers code and registers, formats date and report into stack buffers, and
// writes them out before anything is shown.
CrashSettings g_settings;
int64_t g_utcOffset = 0;
uint64_t g_baseAddress = 0;
alignas(16) char g_alternateStack[64 * 1024];

// Signals without a case keep their number in the low bits: signal 6 would give 0xE0000006.
uint32_t ExceptionCode(int signal, int code) {
  switch (signal) {
    case SIGSEGV:
      return 0xC0000005;  // access violation
    case SIGBUS:
      return 0x80000002;  // datatype misalignment
    case SIGILL:
      return 0xC000001D;  // illegal instruction
    case SIGFPE:
      if (code == FPE_INTDIV) return 0xC0000094;
      if (code == FPE_INTOVF) return 0xC0000095;
      if (code == FPE_FLTDIV) return 0xC000008E;
      return 0xC0000090;  // float invalid operation
    default:
      return 0xE0000000u | static_cast<uint32_t>(signal);
  }
}

// write may accept only part of the text, so the loop goes on from where it stopped; an error
// drops the rest, as the handler has nowhere to report it.
void WriteAll(int fd, const char* text, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, text, size);
    if (n <= 0) return;
    text += n;
    size -= static_cast<size_t>(n);
  }
}

void Handler(int signal, siginfo_t* info, void* rawContext) {
  if (g_settings.appFlags) {
    // The window procedure goes quiet from here on.
    auto* flags = const_cast<volatile uint32_t*>(g_settings.appFlags);
    *flags = *flags | g_settings.terminatingFlag;
  }
  CrashContext context;
  context.code = ExceptionCode(signal, info ? info->si_code : 0);
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(rawContext);
  const greg_t* r = uc->uc_mcontext.gregs;
  // The order fixes the slots of context.registers; RIP must stay last, since slot 8 is read below
  // as the fault address.
  const int order[9] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RSI,
                        REG_RDI, REG_RBP, REG_RSP, REG_RIP};
  for (int i = 0; i < 9; ++i)
    context.registers[i] = static_cast<uint64_t>(r[order[i]]);
  context.address = context.registers[8];
#else
  (void)rawContext;
  context.address = info ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
#endif

  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  char dateBuffer[1024];
  CrashText date(dateBuffer, sizeof dateBuffer);
  FormatCrashDate(date, LocalTimeAt(now.tv_sec, g_utcOffset));
  char reportBuffer[2048];
  CrashText report(reportBuffer, sizeof reportBuffer);
  const bool winNT =
      g_settings.appFlags && (*g_settings.appFlags & g_settings.winNTFlag);
  FormatCrashReport(report, g_settings.version, winNT, context, g_baseAddress,
                    g_settings.mainAddress);

  const int fd =
      open("errlog.txt", O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd >= 0) {
    WriteAll(fd, date.c_str(), date.size());
    WriteAll(fd, report.c_str(), report.size());
    close(fd);
  }
  // Not expected to return; without it the report goes to standard error instead.
  if (g_settings.showAndExit) g_settings.showAndExit(report.c_str());
  WriteAll(2, report.c_str(), report.size());
  // _exit skips the exit handlers and stdio flushing, which are not async-signal-safe.
  _exit(255);
}

extern "C" char __executable_start;

}  // namespace

namespace os {

void InstallCrashHandlers(const CrashSettings& settings) {
  // Copies the pointers only, so the version string and the flags must outlive the handlers.
  g_settings = settings;
  // The handler cannot ask for the time zone, so the offset is taken now.
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  g_utcOffset = local.tm_gmtoff;
  g_baseAddress = reinterpret_cast<uint64_t>(&__executable_start);

  stack_t stack{};
  stack.ss_sp = g_alternateStack;
  stack.ss_size = sizeof g_alternateStack;
  sigaltstack(&stack, nullptr);  // so that a stack overflow is reported too
  struct sigaction action {};
  action.sa_sigaction = Handler;
  // SA_RESETHAND restores the default action on entry, so the same fault inside Handler ends the
  // process instead of looping.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
    sigaction(signal, &action, nullptr);
  FailWritesPastFileSizeLimit();
}

}  // namespace os

}  // namespace vokra::platform
