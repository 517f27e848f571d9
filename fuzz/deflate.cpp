// The clip frames' deflate encoder on any bytes: each stream must inflate
// with zlib to exactly what went in, as one whole stream. The input is also
// tried laid out again and again to past the window (each copy with a byte
// changed), so that mutations reach long and far matches too, and so again
// with layout distances read from its first bytes. The seeds are made here:
// runs, rows of a small tiled picture, text.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "formats/deflate_encoder.h"
#include "fuzz_game.h"

using namespace vokra;

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "deflate harness: %s\n", what);
  std::abort();
}

void Check(DeflateEncoder& encoder, const Bytes& data,
           std::span<const uint32_t> distances = {}) {
  Bytes stream;
  encoder.Compress(data, stream, distances);
  Bytes back(data.size() + 16);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) Fail("inflateInit");
  z.next_in = stream.data();
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = back.data();
  z.avail_out = static_cast<uInt>(back.size());
  const int ret = inflate(&z, Z_FINISH);
  const size_t got = z.total_out;
  const uInt left = z.avail_in;
  inflateEnd(&z);
  if (ret != Z_STREAM_END) Fail("the stream does not inflate");
  if (left != 0) Fail("bytes after the stream");
  if (got != data.size() || !std::equal(data.begin(), data.end(), back.begin()))
    Fail("the stream inflates to other bytes");
}

std::vector<Bytes> Seeds() {
  std::vector<Bytes> seeds;
  seeds.push_back(Bytes(600, 3));
  Bytes rows;
  for (int y = 0; y < 40; ++y) {
    rows.push_back(0);
    for (int x = 0; x < 48; ++x)
      rows.push_back(static_cast<uint8_t>(((x % 16) * 5 + (y % 16) * 3) % 7));
  }
  seeds.push_back(rows);
  const std::string text = "a pitch of tiles, a ball, two teams, a ball";
  seeds.push_back(Bytes(text.begin(), text.end()));
  return seeds;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS")) {
    const std::vector<Bytes> seeds = Seeds();
    fuzz::WriteSeedsAndExit(out, seeds);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static DeflateEncoder encoder;
  const Bytes input(data, data + size);
  Check(encoder, input);
  if (size > 0 && size < 4096) {
    Bytes laid;
    for (size_t k = 0; laid.size() < 40000; ++k) {
      laid.insert(laid.end(), input.begin(), input.end());
      laid[laid.size() - 1 - k % size] ^= static_cast<uint8_t>(k);
    }
    Check(encoder, laid);
    // Layout distances from the input's first bytes, some reaching past
    // where the data starts or the window ends, as a caller's might.
    std::vector<uint32_t> distances;
    for (size_t i = 0; i + 1 < size && distances.size() < 9; i += 2)
      distances.push_back(uint32_t{data[i]} << 8 | data[i + 1]);
    Check(encoder, laid, distances);
  }
  return 0;
}
