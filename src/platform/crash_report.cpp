#include "platform/crash_report.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>

namespace vokra::platform {

void CrashText::Add(const char* text) {
  while (*text && size_ + 1 < capacity_) buffer_[size_++] = *text++;
  if (capacity_) buffer_[size_] = '\0';
}

void CrashText::AddDigits(uint64_t value, unsigned base, int minDigits) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = "0123456789ABCDEF"[value % base];
    value /= base;
  } while (value && n < 20);
  while (n < minDigits && n < 20) digits[n++] = '0';
  char text[21];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  text[n] = '\0';
  Add(text);
}

void CrashText::AddDecimal(uint32_t value, int minDigits) {
  AddDigits(value, 10, minDigits);
}

void CrashText::AddHex(uint64_t value, int minDigits) {
  AddDigits(value, 16, minDigits);
}

void FormatCrashDate(CrashText& out, const LocalTime& t) {
  static const char* const kDays[7] = {"Sunday",    "Monday",   "Tuesday",
                                       "Wednesday", "Thursday", "Friday",
                                       "Saturday"};
  out.Add(kDays[(t.dayOfWeek % 7 + 7) % 7]);
  out.Add(", ");
  out.AddDecimal(static_cast<uint32_t>(t.day), 2);
  out.Add(".");
  out.AddDecimal(static_cast<uint32_t>(t.month), 2);
  out.Add(".");
  out.AddDecimal(static_cast<uint32_t>(t.year), 4);
  out.Add("., ");
  out.AddDecimal(static_cast<uint32_t>(t.hour), 2);
  out.Add(":");
  out.AddDecimal(static_cast<uint32_t>(t.minute), 2);
  out.Add(":");
  out.AddDecimal(static_cast<uint32_t>(t.second), 2);
  out.Add("\n");
}

void FormatCrashReport(CrashText& out, const char* version, bool winNT,
                       const CrashContext& c, uint64_t baseAddress,
                       uint64_t mainAddress) {
  // Registers are shown at the processor's full width.
  constexpr int kRegisterDigits = static_cast<int>(sizeof(void*) * 2);
  static const char* const kLabels[9] = {
      "EAX: ",  " EBX: ", " ECX: ", "EDX: ", " ESI: ",
      " EDI: ", "EBP: ",  " ESP: ", " EIP: "};
  out.Add("Program terminating.\nVersion: ");
  out.Add(version);
  out.Add("\nWindows: ");
  out.Add(winNT ? "NT" : "9x");
  out.Add("\nException code: ");
  out.AddHex(c.code, 1);
  out.Add("\nException address: ");
  out.AddHex(c.address, 8);
  out.Add("\nBase address: ");
  out.AddHex(baseAddress, 8);
  out.Add("\nAddress of main(): ");
  out.AddHex(mainAddress, 8);
  out.Add("\nRegisters:\n");
  for (int i = 0; i < 9; ++i) {
    out.Add(kLabels[i]);
    out.AddHex(c.registers[i], kRegisterDigits);
    if (i % 3 == 2) out.Add("\n");
  }
  out.Add("\n");
}

LocalTime LocalTimeAt(int64_t epochSeconds, int64_t utcOffsetSeconds) {
  const int64_t local = epochSeconds + utcOffsetSeconds;
  int64_t days = local / 86400;
  int64_t rest = local % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  LocalTime t;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01: Thu
  // Civil date from a day count (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

namespace {

CrashSettings g_settings;
int64_t g_utcOffset = 0;
uint64_t g_baseAddress = 0;
alignas(16) char g_alternateStack[64 * 1024];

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
  if (g_settings.showAndExit) g_settings.showAndExit(report.c_str());
  WriteAll(2, report.c_str(), report.size());
  _exit(255);
}

extern "C" char __executable_start;

}  // namespace

void InstallCrashHandlers(const CrashSettings& settings) {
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
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
    sigaction(signal, &action, nullptr);
}

}  // namespace vokra::platform
