// The back ends' clock for their own waits and repeats: microseconds from a
// system counter and its frequency.
#pragma once

#include <cstdint>

namespace vokra::platform {

// counter * 1'000'000 / frequency, without the product overflowing for a
// counter that has run for days.
constexpr int64_t CounterMicros(int64_t counter, int64_t frequency) {
  return counter / frequency * 1'000'000 +
         counter % frequency * 1'000'000 / frequency;
}

}  // namespace vokra::platform
