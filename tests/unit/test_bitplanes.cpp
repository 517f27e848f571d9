#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "formats/bitplanes.h"

namespace vokra {
namespace {

SpriteRecord Record(int units, int height, std::vector<uint8_t> pixels) {
  SpriteRecord r;
  r.units = static_cast<int16_t>(units);
  r.height = static_cast<int16_t>(height);
  r.width = static_cast<int16_t>(units * 16);
  r.dataSize = static_cast<int16_t>(units * height * 8);
  r.pixels = std::move(pixels);
  return r;
}

using Bytes = std::vector<uint8_t>;

const Bytes kPlanarA = {0x80, 0x00, 0x40, 0x00, 0x00, 0x80, 0x00, 0x01};
const Bytes kPackedA = {0x12, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x08};
const Bytes kPackedB = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
const Bytes kPlanarB = {0xAA, 0xAA, 0x66, 0x66, 0x1E, 0x1E, 0x01, 0xFE};

TEST(Bitplanes, ConvertsTheWorkedExamplesBothWays) {
  SpriteRecord a = Record(1, 1, kPlanarA);
  PlanarToChunky(&a);
  EXPECT_EQ(a.pixels, kPackedA);
  ChunkyToPlanar(&a);
  EXPECT_EQ(a.pixels, kPlanarA);

  SpriteRecord b = Record(1, 1, kPackedB);
  ChunkyToPlanar(&b);
  EXPECT_EQ(b.pixels, kPlanarB);
  PlanarToChunky(&b);
  EXPECT_EQ(b.pixels, kPackedB);
}

// Each line converts on its own, at its own offset: two lines holding the
// two examples give the two packed examples.
TEST(Bitplanes, ConvertsEachLineAtItsOwnOffset) {
  Bytes planar = kPlanarA;
  planar.insert(planar.end(), kPlanarB.begin(), kPlanarB.end());
  SpriteRecord r = Record(1, 2, planar);
  PlanarToChunky(&r);
  Bytes expected = kPackedA;
  expected.insert(expected.end(), kPackedB.begin(), kPackedB.end());
  EXPECT_EQ(r.pixels, expected);
}

// With two units the plane blocks start 4 bytes apart and word 1 of each
// block covers pixels 16 to 31.
TEST(Bitplanes, PlaneBlocksAreTwoBytesPerUnitApart) {
  const Bytes planar = {0x00, 0x00, 0x80, 0x00,   // plane 0: pixel 16
                        0x00, 0x01, 0x00, 0x00,   // plane 1: pixel 15
                        0x00, 0x00, 0x00, 0x00,   // plane 2
                        0x00, 0x00, 0x00, 0x01};  // plane 3: pixel 31
  const Bytes packed = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02,
                        0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08};
  SpriteRecord r = Record(2, 1, planar);
  PlanarToChunky(&r);
  EXPECT_EQ(r.pixels, packed);
  ChunkyToPlanar(&r);
  EXPECT_EQ(r.pixels, planar);
}

TEST(Bitplanes, RoundTripsAnySize) {
  std::mt19937 rng(1234);
  const struct {
    int units, height;
  } sizes[] = {{1, 1}, {1, 7}, {3, 5}, {20, 200}, {7, 2}};
  for (const auto& s : sizes) {
    Bytes data(static_cast<size_t>(s.units * s.height * 8));
    for (auto& b : data) b = static_cast<uint8_t>(rng());
    SpriteRecord r = Record(s.units, s.height, data);
    PlanarToChunky(&r);
    EXPECT_NE(r.pixels, data) << s.units << "x" << s.height;
    ChunkyToPlanar(&r);
    EXPECT_EQ(r.pixels, data) << s.units << "x" << s.height;
    ChunkyToPlanar(&r);
    PlanarToChunky(&r);
    EXPECT_EQ(r.pixels, data) << s.units << "x" << s.height;
  }
}

TEST(Bitplanes, TouchesOnlyThePixelData) {
  // Bytes beyond height * units * 8 belong to nobody.
  Bytes data = kPlanarA;
  data.insert(data.end(), {0x80, 0x80, 0x80, 0x80});
  SpriteRecord r = Record(1, 1, data);
  PlanarToChunky(&r);
  Bytes expected = kPackedA;
  expected.insert(expected.end(), {0x80, 0x80, 0x80, 0x80});
  EXPECT_EQ(r.pixels, expected);

  for (auto [units, height] : {std::pair{0, 3}, std::pair{2, 0}}) {
    SpriteRecord empty = Record(units, height, kPlanarB);
    PlanarToChunky(&empty);
    EXPECT_EQ(empty.pixels, kPlanarB);
    ChunkyToPlanar(&empty);
    EXPECT_EQ(empty.pixels, kPlanarB);
  }

  PlanarToChunky(nullptr);
  ChunkyToPlanar(nullptr);
}

// A record that claims more lines than its buffer holds converts only the
// lines that are there.
TEST(Bitplanes, NeverRunsPastTheBuffer) {
  SpriteRecord r = Record(1, 5, kPlanarA);
  PlanarToChunky(&r);
  EXPECT_EQ(r.pixels, kPackedA);
}

}  // namespace
}  // namespace vokra
