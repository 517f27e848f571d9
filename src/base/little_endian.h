// Explicit little-endian reads and writes: every file format of the game
// and the bitmap exchange store their numbers this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vokra {

// Converts 16- and 32-bit numbers to and from bytes, least significant byte first, using shifts,
// so the result does not depend on the processor's byte order. The caller must keep the two or
// four bytes from at inside the span; the Append functions grow the vector instead.
inline uint16_t GetLe16(std::span<const uint8_t> in, size_t at) {
  return static_cast<uint16_t>(in[at] | (in[at + 1] << 8));
}

inline uint32_t GetLe32(std::span<const uint8_t> in, size_t at) {
  return static_cast<uint32_t>(in[at]) |
         (static_cast<uint32_t>(in[at + 1]) << 8) |
         (static_cast<uint32_t>(in[at + 2]) << 16) |
         (static_cast<uint32_t>(in[at + 3]) << 24);
}

inline void PutLe16(std::span<uint8_t> out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutLe32(std::span<uint8_t> out, size_t at, uint32_t value) {
  // The shifts run 0, 8, 16, 24, so 0x01020304 is stored as 04 03 02 01.
  for (size_t i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void AppendLe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void AppendLe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

}  // namespace vokra
