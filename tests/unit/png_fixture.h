// PNG files taken apart and put together by hand for the tests, with zlib
// directly: the reader is tried on files its own writer could never make.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vokra::png_test {

using Bytes = std::vector<uint8_t>;

inline void AppendBe(Bytes& b, uint32_t v, int bytes = 4) {
  for (int i = bytes - 1; i >= 0; --i)
    b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

inline uint32_t Be32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 |
         uint32_t{b[at + 2]} << 8 | b[at + 3];
}

inline Bytes Signature() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

// A chunk with its length and CRC, as a file holds it.
inline Bytes Chunk(const std::string& type, const Bytes& data) {
  Bytes b;
  AppendBe(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), type.begin(), type.end());
  b.insert(b.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, nullptr, 0), b.data() + 4,
                          static_cast<uInt>(data.size() + 4));
  AppendBe(b, static_cast<uint32_t>(crc));
  return b;
}

inline Bytes Ihdr(uint32_t w, uint32_t h, int depth, int type,
                  int interlace = 0, int compression = 0, int filter = 0) {
  Bytes d;
  AppendBe(d, w);
  AppendBe(d, h);
  d.insert(d.end(),
           {static_cast<uint8_t>(depth), static_cast<uint8_t>(type),
            static_cast<uint8_t>(compression), static_cast<uint8_t>(filter),
            static_cast<uint8_t>(interlace)});
  return Chunk("IHDR", d);
}

inline Bytes Deflate(const Bytes& raw, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes out(size);
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()),
            level);
  out.resize(size);
  return out;
}

inline Bytes Inflate(const uint8_t* data, size_t size, size_t expected) {
  Bytes out(expected + 1);
  uLongf got = static_cast<uLongf>(out.size());
  if (uncompress(out.data(), &got, data, static_cast<uLong>(size)) != Z_OK)
    return {};
  out.resize(got);
  return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  return b;
}

struct ChunkView {
  std::string type;
  size_t at = 0;  // of its length field
  Bytes data;
};

// The chunks of a well-formed file in order; empty when it is not one.
inline std::vector<ChunkView> Chunks(const Bytes& file) {
  std::vector<ChunkView> out;
  if (file.size() < 8 || std::memcmp(file.data(), Signature().data(), 8))
    return {};
  for (size_t at = 8; at + 12 <= file.size();) {
    const uint32_t length = Be32(file, at);
    if (at + 12 + uint64_t{length} > file.size()) return {};
    ChunkView c{std::string(file.begin() + at + 4, file.begin() + at + 8), at,
                Bytes(file.begin() + at + 8, file.begin() + at + 8 + length)};
    out.push_back(std::move(c));
    at += 12 + length;
  }
  return out;
}

inline size_t FindChunk(const Bytes& file, const std::string& type) {
  for (const ChunkView& c : Chunks(file))
    if (c.type == type) return c.at;
  return 0;
}

}  // namespace vokra::png_test
