/*
 * Checks the text of a crash report and the calendar arithmetic behind its date. The formatters
 * append to a CrashText laid over a caller's fixed buffer, and the tests compare the result whole,
 * so spacing and line ends count too. Local time is checked against the C library instead.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "platform/crash_report.h"

namespace vokra::platform {
namespace {

TEST(CrashReport, DateLineHasTheFullStopAfterTheYear) {
  char buffer[1024];
  CrashText text(buffer, sizeof buffer);
  // The fourth value is the weekday counted from Sunday as 0, so 4 prints Thursday.
  FormatCrashDate(text, {2026, 3, 5, 4, 7, 8, 9});
  EXPECT_STREQ(text.c_str(), "Thursday, 05.03.2026., 07:08:09\n");
}

TEST(CrashReport, LocalTimeMatchesTheCalendar) {
  struct Case {
    int64_t seconds;
    int64_t offset;
  };
  // Leap days of 2000 and 2024, the last second of 2099, and an offset of -18000 that moves
  // 04:26:40 back to 23:26:40 the day before.
  for (const Case c :
       {Case{0, 0}, Case{951782400, 3600}, Case{1798000000, -18000},
        Case{4102444799, 0}, Case{1709164800, 7200}}) {
    // gmtime applies no zone, so adding the offset first makes its fields local time.
    std::time_t t = static_cast<std::time_t>(c.seconds + c.offset);
    std::tm tm{};
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    const LocalTime lt = LocalTimeAt(c.seconds, c.offset);
    EXPECT_EQ(lt.year, tm.tm_year + 1900) << c.seconds;
    EXPECT_EQ(lt.month, tm.tm_mon + 1) << c.seconds;
    EXPECT_EQ(lt.day, tm.tm_mday) << c.seconds;
    EXPECT_EQ(lt.dayOfWeek, tm.tm_wday) << c.seconds;
    EXPECT_EQ(lt.hour, tm.tm_hour) << c.seconds;
    EXPECT_EQ(lt.minute, tm.tm_min) << c.seconds;
    EXPECT_EQ(lt.second, tm.tm_sec) << c.seconds;
  }
}

TEST(CrashReport, BlockKeepsItsFieldsAndOrder) {
  CrashContext c;
  c.code = 0xC0000094;
  c.address = 0x401A2B;
  // Register i holds the digit i + 1 sixteen times, so a swapped pair would show.
  for (int i = 0; i < 9; ++i) c.registers[i] = 0x1111111111111111ull * (i + 1);
  char buffer[2048];
  CrashText text(buffer, sizeof buffer);
  FormatCrashReport(text, "v0.91", false, c, 0x400000, 0x401000);
  EXPECT_STREQ(text.c_str(),
               "Program terminating.\nVersion: v0.91\nWindows: 9x\nException "
               "code: C0000094\nException address: 00401A2B\nBase address: "
               "00400000\nAddress of main(): 00401000\nRegisters:\n"
               "EAX: 1111111111111111 EBX: 2222222222222222 ECX: "
               "3333333333333333\nEDX: 4444444444444444 ESI: 5555555555555555 "
               "EDI: 6666666666666666\nEBP: 7777777777777777 ESP: "
               "8888888888888888 EIP: 9999999999999999\n\n");
}

TEST(CrashReport, TextIsCutAtItsBuffer) {
  char buffer[8];
  CrashText text(buffer, sizeof buffer);
  text.Add("Program terminating.");
  // Eight bytes hold seven characters and the terminating zero.
  EXPECT_STREQ(text.c_str(), "Program");
  text.AddHex(0xABC, 8);
  EXPECT_EQ(text.size(), 7u);
}

}  // namespace
}  // namespace vokra::platform
