// A zlib stream writer for the frames of clips: pictures of few colours
// built of repeating tiles. It tries, at each point, the distances its
// caller's layout repeats at and those that matched last, takes long
// repeats whole, and where a repeat breaks off weighs the matches of the
// next few bytes by what they save in bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vokra {

class DeflateEncoder {
 public:
  DeflateEncoder();
  ~DeflateEncoder();
  DeflateEncoder(const DeflateEncoder&) = delete;
  DeflateEncoder& operator=(const DeflateEncoder&) = delete;

  // Appends data to out as one whole zlib stream. distances are those the
  // data's layout repeats at (a row, a tile's height in rows, a tile's
  // width), tried at every point besides those the data shows. The stream
  // depends on data and distances alone; the encoder only keeps its tables
  // from one call to the next.
  void Compress(std::span<const uint8_t> data, std::vector<uint8_t>& out,
                std::span<const uint32_t> distances = {});

 private:
  struct Work;
  std::unique_ptr<Work> work_;
};

}  // namespace vokra
