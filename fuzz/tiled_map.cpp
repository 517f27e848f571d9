// Tiled maps and tilesets as vokra pitch import reads them, on any bytes:
// the first byte says which (even: a map, odd: a tileset), the rest is the
// JSON. Never an exception; a map read has its whole layer, and comes back
// the same through the writer and the reader again; a pitch-sized map is
// made into a pitch (its tileset a blank image of its size) whose layout
// names only patterns it has. The seeds are maps of the exporter, in every
// layer format, and a tileset file.
#include "formats/tiled_map.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../tests/unit/tiled_layers.h"
#include "fuzz_game.h"
#include "modes/pitch/pitch_map.h"

using namespace vokra;

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tiled map harness: %s\n", what);
  std::abort();
}

constexpr int kPatterns = 20;

PitchSet SmallPitch() {
  PitchSet p;
  p.block.assign(kPatterns * kPatternBytes, 0);
  for (int k = 0; k < kPatterns * kPatternBytes; ++k)
    p.block[static_cast<size_t>(k)] = static_cast<uint8_t>(k / 256 + k % 7);
  p.patternCount = kPatterns;
  p.layout.assign(kViewEntries, 0);
  for (int i = 0; i < kEndImageEntry; ++i)
    p.layout[static_cast<size_t>(i)] =
        static_cast<uint32_t>(i % kPatterns) * 256;
  p.entryCount = kViewEntries;
  return p;
}

Bytes WithKind(uint8_t kind, const std::string& json) {
  Bytes out = {kind};
  out.insert(out.end(), json.begin(), json.end());
  return out;
}

std::vector<Bytes> Seeds() {
  const PitchSet pitch = SmallPitch();
  const std::string json = ExportPitchMap(pitch, 0, 4, "p.png").json;
  std::vector<Bytes> seeds = {WithKind(0, json)};
  // The layer as base64, bare and zlib-compressed.
  TiledMap map;
  std::string error;
  if (!ReadTiledMap(Bytes(json.begin(), json.end()), map, error))
    Fail("the exporter's map is refused");
  const Bytes raw = testing::LayerBytes(map.gids);
  const Bytes packed = testing::Deflated(raw, 15);
  const size_t at = json.find("\"data\":");
  const size_t end = json.find(']', at);
  for (const auto& [data, extra] :
       {std::pair{testing::Base64(raw), std::string()},
        std::pair{testing::Base64(packed),
                  std::string(",\"compression\":\"zlib\"")}}) {
    std::string variant = json.substr(0, at) + "\"data\":\"" + data +
                          "\",\"encoding\":\"base64\"" + extra +
                          json.substr(end + 1);
    seeds.push_back(WithKind(0, variant));
  }
  seeds.push_back(WithKind(
      1, R"({"type":"tileset","name":"p","image":"p.png","imagewidth":256,)"
         R"("imageheight":32,"tilewidth":16,"tileheight":16,"columns":16,)"
         R"("tilecount":32,"margin":0,"spacing":0})"));
  return seeds;
}

void CheckPitch(const TiledMap& map) {
  if (map.tilesets.size() != 1 || !map.tilesets[0].source.empty()) return;
  const TiledTileset& t = map.tilesets[0];
  if (int64_t{t.imageWidth} * t.imageHeight > (1 << 22)) return;
  DecodedBmp image;
  image.fault = BmpFault::kNone;
  image.width = t.imageWidth;
  image.height = t.imageHeight;
  image.bitCount = 8;
  image.indices.assign(static_cast<size_t>(image.width) * image.height, 0);
  const PitchSet before = SmallPitch();
  PitchSet after;
  PitchMapChanges changes;
  std::string error;
  if (!ApplyPitchMap(before, map, t, image, 4, after, changes, error)) return;
  if (after.block.size() != static_cast<size_t>(after.patternCount) * 256)
    Fail("the block is not its patterns");
  for (int i = kFirstImageEntry; i < kEndImageEntry; ++i) {
    const uint32_t e = after.layout[static_cast<size_t>(i)];
    if (e != before.layout[static_cast<size_t>(i)] &&
        PitchSet::PatternOf(e) >= static_cast<uint32_t>(after.patternCount))
      Fail("a tile placed names no pattern");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS"))
    fuzz::WriteSeedsAndExit(out, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  const uint32_t kind = fuzz::TakeValue(bytes, 1);
  std::string error;
  if (kind & 1) {
    TiledTileset t;
    if (!ReadTiledTileset(bytes, t, error) && error.empty())
      Fail("a tileset refused without a reason");
    return 0;
  }
  TiledMap map;
  if (!ReadTiledMap(bytes, map, error)) {
    if (error.empty()) Fail("a map refused without a reason");
    return 0;
  }
  if (map.gids.size() != static_cast<size_t>(map.width) * map.height ||
      map.gids.size() > static_cast<size_t>(kTiledMaxTiles))
    Fail("the layer is not the map's size");
  // Through the writer and the reader again: the same tiles and tilesets.
  bool embedded = true;
  for (const TiledTileset& t : map.tilesets) embedded &= t.source.empty();
  if (embedded) {
    const std::string json = TiledMapJson(map);
    TiledMap back;
    if (!ReadTiledMap(Bytes(json.begin(), json.end()), back, error))
      Fail("the writer's map is refused");
    if (back.gids != map.gids || back.width != map.width ||
        back.tilesets.size() != map.tilesets.size())
      Fail("the map changed through the writer");
    for (size_t i = 0; i < map.tilesets.size(); ++i) {
      const TiledTileset &a = map.tilesets[i], &b = back.tilesets[i];
      if (a.firstGid != b.firstGid || a.tileCount != b.tileCount ||
          a.columns != b.columns || a.imageHeight != b.imageHeight ||
          a.margin != b.margin || a.spacing != b.spacing)
        Fail("a tileset changed through the writer");
    }
  }
  if (map.width == kLayoutColumns && map.height == kImageTileRows)
    CheckPitch(map);
  return 0;
}
