// A tile layer's bytes as Tiled saves them: base64 text, and zlib or gzip
// around the bytes, for the tests and the fuzz seeds of the map reader.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vokra::testing {

inline std::string Base64(const std::vector<uint8_t>& in) {
  static const char* abc =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = static_cast<uint32_t>(in[i]) << 16;
    if (i + 1 < in.size()) v |= static_cast<uint32_t>(in[i + 1]) << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out += abc[v >> 18 & 63];
    out += abc[v >> 12 & 63];
    out += i + 1 < in.size() ? abc[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? abc[v & 63] : '=';
  }
  return out;
}

// zlib (windowBits 15) or gzip (31) around the bytes; empty on failure.
inline std::vector<uint8_t> Deflated(const std::vector<uint8_t>& in,
                                     int windowBits) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    return {};
  std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(in.size())) +
                           32);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(done ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

// The gids as the 32-bit little-endian words of a layer.
inline std::vector<uint8_t> LayerBytes(const std::vector<uint32_t>& gids) {
  std::vector<uint8_t> out;
  for (uint32_t g : gids)
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(g >> 8 * k));
  return out;
}

}  // namespace vokra::testing
