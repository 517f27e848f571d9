// SHA-256 of game files and mod entries: a mod records the hash of each
// file it was made against, and applying it checks them first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vokra {

using Sha256Digest = std::array<uint8_t, 32>;

// A hash fed in pieces; the pieces' split never changes the digest.
class Sha256 {
 public:
  Sha256();
  void Update(std::span<const uint8_t> data);
  // The digest of everything fed so far; the hash is spent after it (start
  // another with a new Sha256).
  Sha256Digest Finish();

 private:
  std::array<uint32_t, 8> state_;
  std::array<uint8_t, 64> block_{};
  size_t blockUsed_ = 0;
  uint64_t totalBytes_ = 0;
};

Sha256Digest Sha256Of(std::span<const uint8_t> data);

// Whether the processor's SHA instructions are used where it has them (by
// default they are): for tests of both ways. Returns whether they are used
// now.
bool Sha256UseInstructions(bool use);

// 64 lowercase hex digits.
std::string Sha256Hex(const Sha256Digest& d);

// Exactly 64 hex digits of either case, nothing around them; out is left
// alone when false.
bool ReadSha256Hex(std::string_view text, Sha256Digest& out);

}  // namespace vokra
