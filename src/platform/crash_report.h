// The crash report: a dated entry appended to errlog.txt and shown in a
// box when the program faults. The formatting runs inside the fault
// handler, so it uses no allocation, no locale and no stdio.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace vokra::platform {

struct CrashContext {
  uint32_t code = 0;           // the exception code (Windows numbering)
  uint64_t address = 0;        // where the fault happened
  uint64_t registers[9] = {};  // ax, bx, cx, dx, si, di, bp, sp, ip
};

// A fixed buffer that text is appended to; longer text is cut.
class CrashText {
 public:
  CrashText(char* buffer, size_t capacity)
      : buffer_(buffer), capacity_(capacity) {
    if (capacity_) buffer_[0] = '\0';
  }
  void Add(const char* text);
  void AddDecimal(uint32_t value, int minDigits);
  void AddHex(uint64_t value, int minDigits);
  size_t size() const { return size_; }
  const char* c_str() const { return buffer_; }

 private:
  void AddDigits(uint64_t value, unsigned base, int minDigits);

  char* buffer_;
  size_t capacity_;
  size_t size_ = 0;
};

// "Monday, 21.12.2026., 09:05:03\n"
void FormatCrashDate(CrashText& out, const LocalTime& time);
// The report block, ending with an empty line.
void FormatCrashReport(CrashText& out, const char* version, bool winNT,
                       const CrashContext& context, uint64_t baseAddress,
                       uint64_t mainAddress);

// The local time at a moment given in seconds since the epoch, for a fixed
// offset from UTC.
LocalTime LocalTimeAt(int64_t epochSeconds, int64_t utcOffsetSeconds);

}  // namespace vokra::platform
