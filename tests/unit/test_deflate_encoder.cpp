// The clip frames' deflate encoder, checked by zlib's inflate: inputs at
// the edges of the format (nothing, a byte, runs of the longest length,
// repeats at the farthest distance and one past it, data no match shortens,
// sizes either side of a stored block's and a segment's limit, bytes that
// fill the check's sums most) and the kind of picture it is made for, with
// and without the distances of its layout, must come back exactly, as one
// whole stream; and what it makes must be small where the input allows it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/deflate_encoder.h"

namespace vokra {
namespace {

using Bytes = std::vector<uint8_t>;

// The stream inflated, or why it does not inflate to one whole stream.
struct Inflated {
  std::string fault;
  Bytes data;
};

Inflated Inflate(const Bytes& stream, size_t expect) {
  Inflated r;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return {"inflateInit", {}};
  r.data.resize(expect + 64);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = r.data.data();
  z.avail_out = static_cast<uInt>(r.data.size());
  const int ret = inflate(&z, Z_FINISH);
  if (ret != Z_STREAM_END)
    r.fault = "inflate: " + std::to_string(ret) + " " + (z.msg ? z.msg : "");
  else if (z.avail_in != 0)
    r.fault = "bytes after the stream: " + std::to_string(z.avail_in);
  r.data.resize(z.total_out);
  inflateEnd(&z);
  return r;
}

// A small generator of its own, so that the cases are the same everywhere.
struct Random {
  uint32_t state;
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  Bytes Fill(size_t n, uint32_t symbols = 256) {
    Bytes b(n);
    for (uint8_t& v : b) v = static_cast<uint8_t>(Next() % symbols);
    return b;
  }
};

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Rows of an indexed picture with their filter byte: 16x16 tiles of a few
// kinds in a layout that repeats every four tile rows, a line across it and
// a scattering of other pixels, as a clip's view of a pitch is made.
Bytes TiledRows(int width, int height, uint32_t seed) {
  Random r{seed};
  std::vector<Bytes> tiles;
  for (int k = 0; k < 5; ++k) tiles.push_back(r.Fill(256, 6));
  Bytes out;
  for (int y = 0; y < height; ++y) {
    out.push_back(0);
    for (int x = 0; x < width; ++x) {
      const int tile = (x / 16 * 3 + (y / 16 % 4)) % 5;
      uint8_t v = tiles[tile][(y % 16) * 16 + x % 16];
      if (y == height / 2 || r.Next() % 97 == 0) v = 9;
      out.push_back(v);
    }
  }
  return out;
}

struct Case {
  const char* name;
  Bytes data;
};

std::vector<Case> Cases() {
  Random r{12345};
  const Bytes far = r.Fill(258);
  const Bytes gap = r.Fill(32768 - 258);
  const Bytes gap1 = r.Fill(32768 - 258 + 1);
  Bytes periodic(200000);
  for (size_t i = 0; i < periodic.size(); ++i)
    periodic[i] = static_cast<uint8_t>((i * 7) % 16 == 3 ? 1 : i % 16);
  Bytes twoSegments = TiledRows(320, 3300, 7);  // just over 1 MiB
  return {
      {"empty", {}},
      {"one byte", {42}},
      {"three bytes", {1, 2, 1}},
      {"all one value", Bytes(100000, 7)},
      // Runs the length code's longest match takes more than once, and
      // one left over shorter than the shortest match.
      {"runs of the longest match", Bytes(258 * 5 + 1, 0)},
      {"repeat at the farthest distance", Cat({far, gap, far})},
      {"repeat one past the farthest distance", Cat({far, gap1, far})},
      // No match shortens these: stored blocks, the first over one
      // stored block's limit.
      {"random, over a stored block", r.Fill(65536)},
      {"random, two stored blocks and a byte", r.Fill(2 * 65535 + 1)},
      // Literals of a few values: a code of their own beats storing.
      {"random over four values", r.Fill(50000, 4)},
      // The check sums sixteen bytes a step, 256 steps a block.
      {"all 255, the check's sums at their most", Bytes(70000, 255)},
      {"random, a byte short of the check's block", r.Fill(4095)},
      {"random, the check's block and a byte", r.Fill(4097)},
      {"sixteen-periodic", periodic},
      {"tiled picture", TiledRows(320, 200, 3)},
      {"tiled picture, just over a segment", twoSegments},
      {"text", Bytes(std::string_view("the ball goes in, the ball goes "
                                      "out, the ball goes in again")
                         .begin(),
                     std::string_view("the ball goes in, the ball goes "
                                      "out, the ball goes in again")
                         .end())},
  };
}

TEST(DeflateEncoder, EveryCaseInflatesToItself) {
  DeflateEncoder encoder;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    encoder.Compress(c.data, stream);
    const Inflated back = Inflate(stream, c.data.size());
    ASSERT_EQ(back.fault, "");
    EXPECT_TRUE(back.data == c.data);
  }
}

size_t Zlib(const Bytes& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  Bytes out(size);
  compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()),
            level);
  return size;
}

// zlib at its fastest, the bar a clip's frames used to be compressed to.
size_t ZlibFastest(const Bytes& data) { return Zlib(data, 1); }

// What it makes is no bigger than the input stored, and where the input
// repeats or has few values, smaller than zlib's fastest level makes it.
TEST(DeflateEncoder, StreamsAreAsSmallAsTheInputAllows) {
  DeflateEncoder encoder;
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Bytes stream;
    encoder.Compress(c.data, stream);
    // Header and check, and a stored block's five bytes each 65535.
    const size_t stored = 6 + 5 * (c.data.size() / 65535 + 1) + c.data.size();
    EXPECT_LE(stream.size(), stored);
    if (c.data.size() > 1000 && stream.size() < c.data.size()) {
      EXPECT_LT(stream.size(), ZlibFastest(c.data));
    }
  }
}

// The distances a layout repeats at are tried everywhere, but only those a
// stream may hold: none past the window or before the data's start, none
// of 0, no more than it keeps; each case must inflate to itself, with the
// matches that run to the data's very end.
TEST(DeflateEncoder, LayoutDistancesAreTriedWithinTheWindowOnly) {
  Random r{777};
  const Bytes far = r.Fill(258, 16);
  const Bytes gap = r.Fill(32768 - 258, 16);
  const Bytes gap1 = r.Fill(32768 - 258 + 1, 16);
  const uint32_t row = 321;
  struct Hinted {
    const char* name;
    Bytes data;
    std::vector<uint32_t> distances;
  };
  std::vector<Hinted> cases = {
      {"tiled picture and its layout",
       TiledRows(320, 200, 5),
       {16 * row, 8 * row, 32 * row, row, 16, 32, 64}},
      {"repeat at the farthest distance, given", Cat({far, gap, far}), {32768}},
      {"repeat one past the farthest, given", Cat({far, gap1, far}), {32769}},
      {"distances of nothing and past the data",
       TiledRows(20, 10, 6),
       {0, 1u << 30, 100000, 5}},
      {"more distances than are kept",
       TiledRows(320, 40, 8),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16 * row}},
  };
  // Periods that end anywhere in the last bytes, where fewer than eight
  // are left to compare at once.
  for (size_t n = 1; n <= 24; ++n) {
    Bytes tail(n);
    for (size_t i = 0; i < n; ++i) tail[i] = static_cast<uint8_t>(i % 3);
    cases.push_back({"three-periodic, short", tail, {3, 6}});
  }
  DeflateEncoder encoder;
  for (const Hinted& c : cases) {
    SCOPED_TRACE(c.name + (" of " + std::to_string(c.data.size())));
    Bytes stream;
    encoder.Compress(c.data, stream, c.distances);
    const Inflated back = Inflate(stream, c.data.size());
    ASSERT_EQ(back.fault, "");
    EXPECT_TRUE(back.data == c.data);
  }
  // The repeat at the farthest distance is found from the distance given
  // alone: it costs a match, not its 258 literals (some 130 bytes here).
  Bytes once, twice;
  encoder.Compress(Cat({far, gap}), once);
  encoder.Compress(Cat({far, gap, far}), twice, std::vector<uint32_t>{32768});
  EXPECT_LT(twice.size(), once.size() + 16);
}

// A picture of tiles comes out within a few hundredths of what zlib's best
// level makes of it, which looks at every byte's many candidates (a parse
// that takes the first long match at each point is a seventh over it).
TEST(DeflateEncoder, ATiledPictureComesCloseToZlibsBest) {
  DeflateEncoder encoder;
  for (const uint32_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    const Bytes picture = TiledRows(320, 200, seed);
    const std::vector<uint32_t> layout = {16 * 321, 8 * 321, 32 * 321, 321,
                                          16,       32,      64};
    Bytes stream;
    encoder.Compress(picture, stream, layout);
    EXPECT_LT(stream.size() * 100, Zlib(picture, 9) * 106);
  }
}

// The table of positions carries over from one call to the next; what it
// holds of an earlier input must not reach the next stream, which is the
// same as a fresh encoder's. A stream is appended after what out held.
TEST(DeflateEncoder, StreamDependsOnItsInputAlone) {
  const std::vector<Case> cases = Cases();
  DeflateEncoder used;
  Bytes all = {0xAB, 0xCD};
  std::vector<size_t> starts;
  for (const Case& c : cases) {
    starts.push_back(all.size());
    used.Compress(c.data, all);
  }
  EXPECT_EQ(all[0], 0xAB);
  EXPECT_EQ(all[1], 0xCD);
  starts.push_back(all.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    DeflateEncoder fresh;
    Bytes alone;
    fresh.Compress(cases[i].data, alone);
    const Bytes inAll(all.begin() + static_cast<std::ptrdiff_t>(starts[i]),
                      all.begin() + static_cast<std::ptrdiff_t>(starts[i + 1]));
    EXPECT_TRUE(inAll == alone);
  }
}

}  // namespace
}  // namespace vokra
