// The pieces the PNG and APNG writers share: the signature, chunks written
// in place at the end of a file being built, and zlib compression that
// keeps its state from one image to the next.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vokra {

inline constexpr std::array<uint8_t, 8> kPngSignature = {
    0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The CRC-32 PNG puts after each chunk, continued from crc.
uint32_t PngCrc(std::span<const uint8_t> bytes, uint32_t crc = 0);

// A chunk's type as the big-endian number its four letters make.
constexpr uint32_t PngChunkType(const char (&name)[5]) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(name[3]));
}

// Starts a chunk at the end of out (its length left to fill) and returns
// where it starts; its data is then appended to out directly, so that
// compressed pixels are never copied.
size_t BeginPngChunk(std::vector<uint8_t>& out, uint32_t type);
// Ends the chunk begun at start: its length and its CRC.
void EndPngChunk(std::vector<uint8_t>& out, size_t start);
void AppendPngChunk(std::vector<uint8_t>& out, uint32_t type,
                    std::span<const uint8_t> data);
// Recomputes the CRC of the whole chunk at start after its data was
// changed in place.
void ResealPngChunk(std::span<uint8_t> file, size_t start);

// One zlib compressor, reset for each stream instead of made anew, so that
// a clip of thousands of frames allocates its window once.
class PngDeflater {
 public:
  explicit PngDeflater(int level);
  ~PngDeflater();
  PngDeflater(const PngDeflater&) = delete;
  PngDeflater& operator=(const PngDeflater&) = delete;

  // Appends data to out as one whole zlib stream.
  void Compress(std::span<const uint8_t> data, std::vector<uint8_t>& out);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace vokra
