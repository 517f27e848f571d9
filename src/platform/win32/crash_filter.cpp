// The crash report on Windows: an unhandled-exception filter that reads the
// real exception record and thread context.
#include <windows.h>

#include "platform/crash_report.h"
#include "platform/os_services.h"

namespace vokra::platform::os {

namespace {

// Filter receives only the exception pointers, so the settings wait here for it. appFlags is
// followed at the time of the fault and must stay valid until the process ends.
CrashSettings g_settings;

// Opened for appending, so earlier reports stay, and created when missing, in the current
// directory. If it cannot be opened, the report still goes on to the callback and standard error.
void AppendToErrorLog(const CrashText& date, const CrashText& report) {
  HANDLE file =
      CreateFileA("errlog.txt", FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  for (const CrashText* text : {&date, &report}) {
    DWORD written = 0;
    WriteFile(file, text->c_str(), static_cast<DWORD>(text->size()), &written,
              nullptr);
  }
  CloseHandle(file);
}

LONG WINAPI Filter(EXCEPTION_POINTERS* pointers) {
  if (g_settings.appFlags) {
    // The window procedure goes quiet from here on.
    auto* flags = const_cast<volatile uint32_t*>(g_settings.appFlags);
    *flags = *flags | g_settings.terminatingFlag;
  }
  CrashContext context;
  const EXCEPTION_RECORD* record =
      pointers ? pointers->ExceptionRecord : nullptr;
  // Without a record, the code and address keep the defaults of CrashContext.
  if (record) {
    context.code = record->ExceptionCode;
    context.address = reinterpret_cast<uint64_t>(record->ExceptionAddress);
  }
#if defined(_M_X64) || defined(__x86_64__)
  if (pointers && pointers->ContextRecord) {
    const CONTEXT& c = *pointers->ContextRecord;
    // The order here sets each register's index in the context: Rax is 0, Rip is 8.
    const DWORD64 r[9] = {c.Rax, c.Rbx, c.Rcx, c.Rdx, c.Rsi,
                          c.Rdi, c.Rbp, c.Rsp, c.Rip};
    for (int i = 0; i < 9; ++i) context.registers[i] = r[i];
  }
#endif

  char dateBuffer[1024];
  CrashText date(dateBuffer, sizeof dateBuffer);
  FormatCrashDate(date, CurrentLocalTime());
  char reportBuffer[2048];
  CrashText report(reportBuffer, sizeof reportBuffer);
  const bool winNT =
      g_settings.appFlags && (*g_settings.appFlags & g_settings.winNTFlag);
  FormatCrashReport(report, g_settings.version, winNT, context,
                    reinterpret_cast<uint64_t>(GetModuleHandleA(nullptr)),
                    g_settings.mainAddress);
  // Written before the callback, which may end the process itself.
  AppendToErrorLog(date, report);
  if (g_settings.showAndExit) g_settings.showAndExit(report.c_str());
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  // The handle is null when the program has no standard error, as a windowed one may not.
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(err, report.c_str(), static_cast<DWORD>(report.size()), &written,
              nullptr);
  }
  // Ends the process with 0xFFFFFFFF, so no filter result goes back to the system.
  EndProcessNow(-1);
}

}  // namespace

void InstallCrashHandlers(const CrashSettings& settings) {
  // Stored before the filter is registered, so that a fault straight afterwards finds the
  // settings.
  g_settings = settings;
  // No system error boxes of its own: the report is the program's box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(Filter);
}

}  // namespace vokra::platform::os
