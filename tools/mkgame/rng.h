// A small fixed-seed generator: the demo game must come out byte for byte
// the same on every run and every machine, so no library engine is used.
#pragma once

#include <cstdint>

namespace vokra::mkgame {

class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed ^ 0x9E3779B97F4A7C15ull) {}

  uint32_t Next() {
    // splitmix64: good enough spread for textures and crowd noise.
    state_ += 0x9E3779B97F4A7C15ull;
    uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 16);
  }
  // 0 .. n-1; n must be positive.
  int Below(int n) {
    return static_cast<int>(Next() % static_cast<uint32_t>(n));
  }
  // lo .. hi inclusive.
  int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }

 private:
  uint64_t state_;
};

// A stateless hash of a position, for textures that must repeat exactly
// (pitch tiles) or be looked up in any order.
inline uint32_t HashXY(uint32_t x, uint32_t y, uint32_t salt) {
  uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ salt * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return h;
}

}  // namespace vokra::mkgame
