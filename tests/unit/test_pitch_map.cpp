// Pitches as Tiled maps: the map reader on every layer format Tiled saves
// and on what it refuses, and what an edited map makes of a pitch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/pitch_data.h"
#include "formats/image_file.h"
#include "formats/tiled_map.h"
#include "modes/pitch/pitch_map.h"
#include "tiled_layers.h"

namespace vokra {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::Base64;
using testing::Deflated;
using testing::LayerBytes;
constexpr int kTiles = kImageTileRows * kLayoutColumns;  // 2226

Bytes BytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A 3 x 2 map whose layer is `data` (JSON) with `extra` layer fields.
std::string SmallMap(const std::string& data, const std::string& extra = "",
                     const std::string& top = "") {
  return R"({"type":"map","orientation":"orthogonal","width":3,"height":2,)"
         R"("tilewidth":16,"tileheight":16,)" +
         top +
         R"("layers":[{"type":"tilelayer","name":"l","width":3,)"
         R"("height":2,"data":)" +
         data + extra + R"(}],"tilesets":[{"firstgid":1,"source":"p.tsj"}]})";
}

const std::vector<uint32_t> kGids = {1, 2, 0x80000003u, 0, 0x20000001u, 7};

TEST(TiledMapTest, EveryLayerFormatTiledSavesGivesTheSameTiles) {
  const Bytes raw = LayerBytes(kGids);
  const std::string base64 = R"(,"encoding":"base64")";
  const struct {
    const char* name;
    std::string json;
  } cases[] = {
      {"array", SmallMap("[1,2,2147483651,0,536870913,7]")},
      {"base64", SmallMap('"' + Base64(raw) + '"', base64)},
      {"zlib", SmallMap('"' + Base64(Deflated(raw, 15)) + '"',
                        base64 + R"(,"compression":"zlib")")},
      {"gzip", SmallMap('"' + Base64(Deflated(raw, 31)) + '"',
                        base64 + R"(,"compression":"gzip")")},
  };
  for (const auto& c : cases) {
    TiledMap map;
    std::string error;
    ASSERT_TRUE(ReadTiledMap(BytesOf(c.json), map, error))
        << c.name << ": " << error;
    EXPECT_EQ(map.gids, kGids) << c.name;
    ASSERT_EQ(map.tilesets.size(), 1u);
    EXPECT_EQ(map.tilesets[0].source, "p.tsj");
  }
}

TEST(TiledMapTest, RefusesWhatItCannotReadWithAReason) {
  const Bytes raw = LayerBytes(kGids);
  Bytes longer = raw;
  longer.push_back(0);
  const std::string b64 = R"(,"encoding":"base64")";
  const struct {
    std::string json;
    const char* reason;
  } cases[] = {
      {SmallMap('"' + Base64(raw) + '"', b64 + R"(,"compression":"zstd")"),
       "save the map with a layer format other than zstd"},
      {"{\"type\":\"map\",", "not valid JSON"},
      {SmallMap("[1,2,3]"), "has 3 tiles, not 6"},
      {SmallMap("[1,2,3,4,5,-1]"), "no tile id"},
      {SmallMap('"' + Base64(Deflated(longer, 15)) + '"',
                b64 + R"(,"compression":"zlib")"),
       "damaged or not 6 tiles"},
      {SmallMap('"' + Base64(raw).substr(4) + '"', b64), "holds 5 tiles"},
      {SmallMap("\"**\"", b64), "base64 is damaged"},
      {SmallMap("[1,2,3,4,5,6]", "", R"("infinite":true,)"), "infinite"},
      {SmallMap("[1,2,3,4,5,6]", R"(},{"type":"tilelayer")"),
       "more than one tile layer"},
      {R"({"type":"map","orientation":"isometric"})", "not orthogonal"},
  };
  for (const auto& c : cases) {
    TiledMap map;
    std::string error;
    EXPECT_FALSE(ReadTiledMap(BytesOf(c.json), map, error)) << c.json;
    EXPECT_NE(error.find(c.reason), std::string::npos)
        << error << " for " << c.json;
  }
}

// A pitch of n patterns, pattern k filled with 10 + k and its top-left
// pixel 200 + k (so that no two are equal and none is symmetric), tile i
// of the image showing pattern i % n.
PitchSet SmallPitch(int n) {
  PitchSet p;
  p.block.assign(static_cast<size_t>(n) * kPatternBytes, 0);
  for (int k = 0; k < n; ++k) {
    std::memset(&p.block[static_cast<size_t>(k) * 256], 10 + k, 256);
    p.block[static_cast<size_t>(k) * 256] = static_cast<uint8_t>(200 + k);
  }
  p.patternCount = n;
  p.layout.assign(kViewEntries, 0);
  for (int i = 0; i < kTiles; ++i)
    p.layout[static_cast<size_t>(kFirstImageEntry + i)] =
        static_cast<uint32_t>(i % n) * kPatternBytes;
  p.entryCount = static_cast<int32_t>(p.layout.size());
  return p;
}

struct Exported {
  TiledMap map;
  DecodedBmp image;
};

Exported ExportOf(const PitchSet& pitch, int type = 4) {
  const PitchMapFiles files = ExportPitchMap(pitch, 0, type, "t.png");
  Exported e;
  std::string error;
  EXPECT_TRUE(ReadTiledMap(BytesOf(files.json), e.map, error)) << error;
  e.image = DecodeImage(files.png);
  EXPECT_TRUE(e.image.ok()) << e.image.reason;
  return e;
}

// The tileset image grown by one row of tiles, as Tiled counts them.
void GrowTileset(Exported& e) {
  TiledTileset& t = e.map.tilesets[0];
  e.image.height += kPatternSize;
  e.image.indices.resize(static_cast<size_t>(e.image.width) * e.image.height);
  t.imageHeight = e.image.height;
  t.tileCount = t.imageHeight / kPatternSize * t.columns;
}

void SetPixel(Exported& e, int tile, int x, int y, uint8_t v) {
  const size_t at = static_cast<size_t>(16 * (tile / 16) + y) * e.image.width +
                    static_cast<size_t>(16 * (tile % 16) + x);
  e.image.indices[at] = v;
}

bool Apply(const PitchSet& before, const Exported& e, PitchSet& after,
           PitchMapChanges& changes, std::string& error) {
  return ApplyPitchMap(before, e.map, e.map.tilesets[0], e.image,
                       PitchTypeOfMap(e.map), after, changes, error);
}

TEST(PitchMapTest, ExportNamesEveryTileByItsPatternAndReadsBackUnchanged) {
  PitchSet pitch = SmallPitch(20);
  // One entry past the block, one between two patterns: no tile shows them.
  pitch.layout[kFirstImageEntry + 5] = 40 * kPatternBytes;
  pitch.layout[kFirstImageEntry + 6] = 3 * kPatternBytes + 7;
  const Exported e = ExportOf(pitch);
  EXPECT_EQ(e.map.width, 42);
  EXPECT_EQ(e.map.height, 53);
  EXPECT_EQ(e.map.gids[0], 1u);
  EXPECT_EQ(e.map.gids[25], 6u);
  EXPECT_EQ(e.map.gids[5], 0u);
  EXPECT_EQ(e.map.gids[6], 0u);
  const TiledTileset& t = e.map.tilesets[0];
  EXPECT_EQ(t.tileCount, 20);
  EXPECT_EQ(t.columns, 16);
  EXPECT_EQ(e.image.width, 256);
  EXPECT_EQ(e.image.height, 32);
  EXPECT_EQ(e.image.indices[17 * 1], 10 + 1);  // pattern 1, row 0, pixel 1
  EXPECT_EQ(e.image.indices[16 * 256 + 16 * 3], 200 + 19);  // pattern 19

  PitchSet after;
  PitchMapChanges changes;
  std::string error;
  ASSERT_TRUE(Apply(pitch, e, after, changes, error)) << error;
  EXPECT_FALSE(changes.any());
  EXPECT_EQ(after.layout, pitch.layout);
  EXPECT_EQ(after.block, pitch.block);
}

TEST(PitchMapTest, PlacedDrawnAndAddedTilesChangeThePitchAsTheBitmapsDo) {
  const PitchSet pitch = SmallPitch(20);
  Exported e = ExportOf(pitch);
  GrowTileset(e);            // 48 tiles: 28 past the pitch's patterns
  e.map.gids[0] = 5;         // pattern 4 placed
  SetPixel(e, 2, 8, 8, 99);  // pattern 2 drawn anew
  for (int k = 0; k < 256; ++k) SetPixel(e, 20, k % 16, k / 16, 7);
  for (int k = 0; k < 256; ++k)  // a copy of pattern 7
    SetPixel(e, 21, k % 16, k / 16, pitch.block[7 * 256 + k]);
  e.map.gids[1] = 21;  // the new tile, twice
  e.map.gids[2] = 21;
  e.map.gids[3] = 22;  // the copy: pattern 7 itself
  PitchSet after;
  PitchMapChanges changes;
  std::string error;
  ASSERT_TRUE(Apply(pitch, e, after, changes, error)) << error;
  EXPECT_EQ(changes.placed, 4);
  EXPECT_EQ(changes.added, 1);
  EXPECT_EQ(changes.replaced, 1);
  EXPECT_EQ(after.patternCount, 21);
  EXPECT_EQ(after.block.size(), 21u * 256);
  EXPECT_EQ(after.block[2 * 256 + 8 * 16 + 8], 99);
  EXPECT_EQ(after.block[20 * 256 + 100], 7);
  EXPECT_EQ(after.layout[kFirstImageEntry + 0], 4u * 256);
  EXPECT_EQ(after.layout[kFirstImageEntry + 1], 20u * 256);
  EXPECT_EQ(after.layout[kFirstImageEntry + 2], 20u * 256);
  EXPECT_EQ(after.layout[kFirstImageEntry + 3], 7u * 256);
  EXPECT_TRUE(after.modified);
}

TEST(PitchMapTest, FlippedTilesBecomePatternsWithTheirPixelsMoved) {
  const PitchSet pitch = SmallPitch(20);
  Exported e = ExportOf(pitch);
  // Pattern 3's marked pixel (0, 0), flipped each way, and a flip of
  // pattern 3 met twice, which is one pattern.
  const struct {
    uint32_t flags;
    int x, y;
  } cases[] = {{kTiledFlipX, 15, 0},
               {kTiledFlipY, 0, 15},
               {kTiledFlipDiagonal | kTiledFlipX, 15, 0},  // a quarter turn
               {kTiledFlipX | kTiledFlipY, 15, 15}};
  for (size_t i = 0; i < std::size(cases); ++i)
    e.map.gids[i] = 4 | cases[i].flags;
  e.map.gids[10] = 4 | kTiledFlipX;
  PitchSet after;
  PitchMapChanges changes;
  std::string error;
  ASSERT_TRUE(Apply(pitch, e, after, changes, error)) << error;
  // The quarter turn of a pixel in a corner lies where the mirror puts it:
  // the two tiles share a pattern.
  EXPECT_EQ(changes.added, 3);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint32_t n = PitchSet::PatternOf(after.layout[kFirstImageEntry + i]);
    ASSERT_GE(n, 20u);
    const uint8_t* p = after.Pattern(n);
    EXPECT_EQ(p[cases[i].y * 16 + cases[i].x], 203) << i;
    EXPECT_EQ(p[0] == 203, cases[i].x == 0 && cases[i].y == 0) << i;
  }
  EXPECT_EQ(after.layout[kFirstImageEntry + 10],
            after.layout[kFirstImageEntry + 0]);
  // A pixel off the corner tells a quarter turn from a mirror.
  Exported turned = ExportOf(pitch);
  SetPixel(turned, 3, 1, 0, 250);
  turned.map.gids[0] = 4 | kTiledFlipDiagonal | kTiledFlipX;
  ASSERT_TRUE(Apply(pitch, turned, after, changes, error)) << error;
  EXPECT_EQ(after.Pattern(20)[1 * 16 + 15], 250);
}

TEST(PitchMapTest, RefusesTilesAndColoursThatAreNoPitch) {
  const PitchSet pitch = SmallPitch(20);
  PitchSet after;
  PitchMapChanges changes;
  std::string error;

  Exported unknown = ExportOf(pitch);
  unknown.map.gids[42 * 2 + 5] = 21;  // past the tileset's 20
  EXPECT_FALSE(Apply(pitch, unknown, after, changes, error));
  EXPECT_NE(error.find("tile 5,2 shows tile id 21"), std::string::npos)
      << error;

  Exported hex = ExportOf(pitch);
  hex.map.gids[0] = 1 | kTiledRotateHex;
  EXPECT_FALSE(Apply(pitch, hex, after, changes, error));
  EXPECT_NE(error.find("hexagonal"), std::string::npos) << error;

  // By colour: the type's colours are read, one that no entry has is
  // named by its tile and pixel.
  Exported rgb = ExportOf(pitch);
  const std::vector<Rgb> table = rgb.image.colours;
  rgb.image.bitCount = 24;
  for (uint8_t v : rgb.image.indices) rgb.image.pixels.push_back(table[v]);
  rgb.image.indices.clear();
  ASSERT_TRUE(Apply(pitch, rgb, after, changes, error)) << error;
  EXPECT_FALSE(changes.any());
  rgb.image.pixels[static_cast<size_t>(16 + 4) * 256 + 16 * 2 + 3] = {1, 2, 3};
  EXPECT_FALSE(Apply(pitch, rgb, after, changes, error));
  EXPECT_NE(error.find("tile 18, pixel 3,4 is #010203"), std::string::npos)
      << error;
}

TEST(PitchMapTest, AShortLayoutGrowsOnlyWhenATileIsPlacedPastIt) {
  PitchSet pitch = SmallPitch(4);
  pitch.layout.resize(kFirstImageEntry + 100);
  pitch.entryCount = static_cast<int32_t>(pitch.layout.size());
  Exported e = ExportOf(pitch);
  EXPECT_EQ(e.map.gids[100], 0u);
  PitchSet after;
  PitchMapChanges changes;
  std::string error;
  ASSERT_TRUE(Apply(pitch, e, after, changes, error)) << error;
  EXPECT_FALSE(changes.any());
  e.map.gids[500] = 2;
  ASSERT_TRUE(Apply(pitch, e, after, changes, error)) << error;
  EXPECT_EQ(changes.placed, 1);
  EXPECT_EQ(after.entryCount, kEndImageEntry);
  EXPECT_EQ(after.layout[kFirstImageEntry + 500], 256u);
}

}  // namespace
}  // namespace vokra
