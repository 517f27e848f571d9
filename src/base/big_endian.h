// Explicit big-endian reads and writes: the byte order of PNG's numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vokra {

// Converts 16- and 32-bit numbers to and from bytes, most significant byte first, using shifts, so
// the result does not depend on the processor's byte order. The caller must keep the two or four
// bytes from at inside the span; the Append functions grow the vector instead.
inline uint16_t GetBe16(std::span<const uint8_t> in, size_t at) {
  return static_cast<uint16_t>((in[at] << 8) | in[at + 1]);
}

inline uint32_t GetBe32(std::span<const uint8_t> in, size_t at) {
  return (static_cast<uint32_t>(in[at]) << 24) |
         (static_cast<uint32_t>(in[at + 1]) << 16) |
         (static_cast<uint32_t>(in[at + 2]) << 8) |
         static_cast<uint32_t>(in[at + 3]);
}

inline void PutBe16(std::span<uint8_t> out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value >> 8);
  out[at + 1] = static_cast<uint8_t>(value);
}

inline void PutBe32(std::span<uint8_t> out, size_t at, uint32_t value) {
  // The shifts run 24, 16, 8, 0, so 0x01020304 is stored as 01 02 03 04.
  for (size_t i = 0; i < 4; ++i)
    out[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

inline void AppendBe16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value >> 8));
  out.push_back(static_cast<uint8_t>(value));
}

inline void AppendBe32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>(value >> (24 - 8 * i)));
}

}  // namespace vokra
