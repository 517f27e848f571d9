// Key repeat made by the back end itself: the desktop's repeat settings are
// global to the user on Linux, so instead of changing them the editor repeats
// the key held last with the shortest delay and the fastest rate Windows
// offers (250 ms, about 30 per second).
#pragma once

#include <cstdint>
#include <optional>

#include "base/key_message.h"

namespace vokra::platform {

struct HeldKey {
  int vk = 0;       // as the table gives it (left/right modifiers apart)
  uint8_t dik = 0;  // for the scan code in the key data
};

class KeyRepeater {
 public:
  static constexpr int64_t kDelayMicros = 250'000;
  static constexpr int64_t kIntervalMicros = 1'000'000 / 30;

  // A key went down and becomes the one that repeats. Modifiers do not
  // repeat and do not stop the key being held from repeating.
  void Press(HeldKey key, int64_t nowMicros) {
    if (win::IsModifierVk(key.vk)) return;
    held_ = key;
    next_ = nowMicros + kDelayMicros;
  }

  // Releasing the repeating key stops the repeat; other keys do not.
  void Release(int vk) {
    if (held_ && held_->vk == vk) held_.reset();
  }

  void Stop() { held_.reset(); }

  // The key to repeat now, if a repeat is due. After a stall there is one
  // repeat, not a burst of the ones missed.
  std::optional<HeldKey> Due(int64_t nowMicros) {
    if (!held_ || nowMicros < next_) return std::nullopt;
    next_ += kIntervalMicros;
    if (next_ <= nowMicros) next_ = nowMicros + kIntervalMicros;
    return held_;
  }

  // When the next repeat is due, or nothing when no key repeats.
  std::optional<int64_t> NextDue() const {
    if (!held_) return std::nullopt;
    return next_;
  }

  // A wait's time-out (negative: none), cut short for the next repeat.
  int64_t WaitMicros(int64_t timeoutMicros, int64_t nowMicros) const {
    if (!held_) return timeoutMicros;
    const int64_t untilRepeat = next_ > nowMicros ? next_ - nowMicros : 0;
    return timeoutMicros < 0 || untilRepeat < timeoutMicros ? untilRepeat
                                                            : timeoutMicros;
  }

 private:
  std::optional<HeldKey> held_;
  int64_t next_ = 0;
};

}  // namespace vokra::platform
