/*
 * Builds crash text piece by piece in a caller's buffer, and turns epoch seconds into calendar
 * fields. Numbers are made digit by digit on the stack and pass through Add like the labels, so
 * the capacity check there covers them too. The formatters append, so a date and a report can
 * share one CrashText.
 */
#include "platform/crash_report.h"

#include <cstring>

namespace vokra::platform {

// One byte is kept for the terminator: a capacity of 8 holds 7 characters. With capacity 0 nothing
// is written.
void CrashText::Add(const char* text) {
  while (*text && size_ + 1 < capacity_) buffer_[size_++] = *text++;
  if (capacity_) buffer_[size_] = '\0';
}

void CrashText::AddDigits(uint64_t value, unsigned base, int minDigits) {
  // The largest 64-bit value has 20 decimal digits; hex needs 16.
  char digits[20];
  int n = 0;
  // Digits come out lowest first, and the loop runs once even for 0. For 7 with two digits wanted,
  // digits holds 7, 0 and is reversed to 07.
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
  // The double remainder keeps the index in 0 to 6 for a negative day too: -1 gives 6.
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
  // Division truncates towards zero, so a moment before 1970 leaves a negative rest: -1 becomes
  // 86399 on day -1, which is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  LocalTime t;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  // Adding 11 keeps the sum positive, as days % 7 is at least -6. Day 0 gives 4, Thursday.
  t.dayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01: Thu
  // Civil date from a day count (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  // Eras are 400 years of 146097 days, and years start on 1 March, so that the leap day comes
  // last. Day 0 has z 719468, era 4, doe 135080, yoe 369 and doy 306.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0: doy 306 gives mp 10, so day 1 of month 1, and January and
  // February belong to the next year, 1970.
  const int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  return t;
}

}  // namespace vokra::platform
