/*
 * Builds PNG chunks at the end of a growing byte vector and packs data into zlib streams. A chunk
 * is opened with a zero length, its data is appended straight to the vector, and closing it fills
 * in the length and adds the CRC. Compress appends too, so it can run between the opening and the
 * closing.
 */
#include "formats/png_chunks.h"

#include <zlib.h>

#include <new>

#include "base/big_endian.h"

namespace vokra {

uint32_t PngCrc(std::span<const uint8_t> bytes, uint32_t crc) {
  // zlib takes at most a uInt at once.
  constexpr size_t kStep = 1u << 30;
  // An empty span returns crc unchanged, whereas zlib's crc32 given a null pointer would start
  // again from 0.
  while (!bytes.empty()) {
    const size_t n = bytes.size() < kStep ? bytes.size() : kStep;
    crc = static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(n)));
    bytes = bytes.subspan(n);
  }
  return crc;
}

size_t BeginPngChunk(std::vector<uint8_t>& out, uint32_t type) {
  const size_t start = out.size();
  AppendBe32(out, 0);
  AppendBe32(out, type);
  return start;
}

void EndPngChunk(std::vector<uint8_t>& out, size_t start) {
  const size_t length = out.size() - start - 8;
  PutBe32(out, start, static_cast<uint32_t>(length));
  // The CRC covers type and data but not the length: with start 8 and 13 data bytes, bytes 12 to
  // 28 are summed.
  AppendBe32(out, PngCrc(std::span(out).subspan(start + 4, length + 4)));
}

void AppendPngChunk(std::vector<uint8_t>& out, uint32_t type,
                    std::span<const uint8_t> data) {
  const size_t start = BeginPngChunk(out, type);
  out.insert(out.end(), data.begin(), data.end());
  EndPngChunk(out, start);
}

void ResealPngChunk(std::span<uint8_t> file, size_t start) {
  // The length is taken from the chunk itself, so the changed data must have kept its size.
  const size_t length = GetBe32(file, start);
  PutBe32(file, start + 8 + length,
          PngCrc(file.subspan(start + 4, length + 4)));
}

struct PngDeflater::Stream {
  z_stream z{};
};

PngDeflater::PngDeflater(int level) : stream_(std::make_unique<Stream>()) {
  if (deflateInit2(&stream_->z, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK)
    throw std::bad_alloc();
}

PngDeflater::~PngDeflater() { deflateEnd(&stream_->z); }

void PngDeflater::Compress(std::span<const uint8_t> data,
                           std::vector<uint8_t>& out) {
  z_stream& z = stream_->z;
  deflateReset(&z);
  // The next_in of zlib is not const in older headers.
  z.next_in = const_cast<Bytef*>(data.data());
  const size_t start = out.size();
  // Fed in pieces a uInt can count; the output grows by the bound of what
  // is left, so that one call usually finishes.
  size_t left = data.size();
  constexpr size_t kStep = 1u << 30;
  int ret = Z_OK;
  size_t used = start;
  while (ret != Z_STREAM_END) {
    if (z.avail_in == 0 && left > 0) {
      const size_t n = left < kStep ? left : kStep;
      z.avail_in = static_cast<uInt>(n);
      left -= n;
    }
    const size_t room =
        deflateBound(&z, static_cast<uLong>(z.avail_in + left)) + 64;
    out.resize(used + room);
    z.next_out = out.data() + used;
    z.avail_out = static_cast<uInt>(room);
    // Z_FINISH is passed only once the last piece is handed over; empty data gets it at once and
    // still yields a complete stream.
    ret = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    used += room - z.avail_out;
    if (ret == Z_STREAM_ERROR) throw std::bad_alloc();
  }
  out.resize(used);
}

}  // namespace vokra
