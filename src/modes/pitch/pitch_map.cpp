#include "modes/pitch/pitch_map.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/strings.h"
#include "core/pitch_data.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/png.h"

namespace vokra {

namespace {

constexpr int kImageTiles = kImageTileRows * kLayoutColumns;  // 2226
constexpr int kNormalType = 4;

using Tile = std::array<uint8_t, kPatternBytes>;

std::vector<Rgb> TypeColours(int type) {
  return ColoursOf(PaletteToBmpColours(PitchTypePalette(type), 256));
}

// Where tile t of a tileset starts in its image.
void TileOrigin(const TiledTileset& t, int n, int& x, int& y) {
  x = t.margin + (n % t.columns) * (t.tileWidth + t.spacing);
  y = t.margin + (n / t.columns) * (t.tileHeight + t.spacing);
}

// The whole pattern an entry names, or nullptr: an entry between two
// patterns has no tile of the tileset.
const uint8_t* WholePattern(const PitchSet& pitch, size_t e) {
  if (e >= pitch.layout.size() || pitch.layout[e] % kPatternBytes)
    return nullptr;
  const uint32_t n = PitchSet::PatternOf(pitch.layout[e]);
  if (n >= static_cast<uint32_t>(pitch.patternCount)) return nullptr;
  return pitch.Pattern(n);
}

// The tileset image of a pitch's patterns, for the tileset's geometry
// (the export's, or one Tiled or a paint program changed).
std::vector<uint8_t> PatternSheet(const PitchSet& pitch, const TiledTileset& t,
                                  int width, int height) {
  std::vector<uint8_t> sheet(static_cast<size_t>(width) * height, 0);
  for (int n = 0; n < pitch.patternCount; ++n) {
    const uint8_t* p = pitch.Pattern(static_cast<uint32_t>(n));
    int x = 0, y = 0;
    TileOrigin(t, n, x, y);
    if (!p || x + kPatternSize > width || y + kPatternSize > height) continue;
    for (int row = 0; row < kPatternSize; ++row)
      std::memcpy(&sheet[static_cast<size_t>(y + row) * width + x],
                  p + row * kPatternSize, kPatternSize);
  }
  return sheet;
}

// Tiled draws a flipped tile swapped across its diagonal first, then
// mirrored left to right, then top to bottom.
Tile Flipped(const Tile& in, uint32_t flags) {
  Tile out{};
  for (int y = 0; y < kPatternSize; ++y)
    for (int x = 0; x < kPatternSize; ++x) {
      int sx = x, sy = y;
      if (flags & kTiledFlipY) sy = kPatternSize - 1 - sy;
      if (flags & kTiledFlipX) sx = kPatternSize - 1 - sx;
      if (flags & kTiledFlipDiagonal) std::swap(sx, sy);
      out[static_cast<size_t>(y * kPatternSize + x)] =
          in[static_cast<size_t>(sy * kPatternSize + sx)];
    }
  return out;
}

// The tileset image as pitch palette indices: kept where its colour table
// is a pitch type's, by colour against type otherwise.
bool TilesetIndices(const DecodedBmp& image, const TiledTileset& t, int tiles,
                    int type, const PitchSet& pitch,
                    std::vector<uint8_t>& indices, std::string& error) {
  for (int k = 0; k < kPitchTypeCount; ++k)
    if (KeepsIndices(image, TypeColours(k))) {
      indices = image.indices;
      return true;
    }
  const std::vector<Rgb> table = TypeColours(type);
  const std::vector<uint8_t> current =
      PatternSheet(pitch, t, image.width, image.height);
  ColourMapping mapped = MapToExportColours(image, table, current);
  if (mapped.ok && !image.HasAlphaClear()) {
    indices = std::move(mapped.indices);
    return true;
  }
  // Name the first pixel, tile by tile, that no colour of the type has.
  for (int n = 0; n < tiles; ++n) {
    int x0 = 0, y0 = 0;
    TileOrigin(t, n, x0, y0);
    for (int y = 0; y < kPatternSize; ++y)
      for (int x = 0; x < kPatternSize; ++x) {
        const size_t i = static_cast<size_t>(y0 + y) * image.width +
                         static_cast<size_t>(x0 + x);
        const bool clear =
            !image.clear.empty() && image.clear[i] == kClearByAlpha;
        const Rgb c = image.ColourAt(i);
        if (!clear && std::find(table.begin(), table.end(), c) != table.end())
          continue;
        error = clear ? Format(
                            "tile %d, pixel %d,%d is transparent: a pitch "
                            "has no transparent pixels",
                            n, x, y)
                      : Format(
                            "tile %d, pixel %d,%d is #%02x%02x%02x, no "
                            "colour of the %s pitch palette",
                            n, x, y, c.r, c.g, c.b, PitchTypes[type].name);
        return false;
      }
  }
  error = "the tileset's colours are not the pitch palette's";
  return false;
}

// The pattern with exactly these pixels, the last of equal ones as the
// pitch bitmap import finds it; -1 when none has them.
int FindPattern(const std::vector<uint8_t>& block, int count,
                const Tile& tile) {
  for (int n = count - 1; n >= 0; --n)
    if (std::memcmp(block.data() + static_cast<size_t>(n) * kPatternBytes,
                    tile.data(), kPatternBytes) == 0)
      return n;
  return -1;
}

}  // namespace

PitchMapFiles ExportPitchMap(const PitchSet& pitch, int pitchIndex,
                             int pitchType, const std::string& tilesetName) {
  pitchType = std::clamp(pitchType, 0, kPitchTypeCount - 1);
  PitchMapFiles files;
  files.patterns = std::max(pitch.patternCount, 0);
  const int rows =
      std::max(1, (files.patterns + kTilesetColumns - 1) / kTilesetColumns);
  TiledMap map;
  map.width = kLayoutColumns;
  map.height = kImageTileRows;
  map.tileWidth = map.tileHeight = kPatternSize;
  map.gids.resize(kImageTiles);
  for (int i = 0; i < kImageTiles; ++i) {
    const size_t e = static_cast<size_t>(kFirstImageEntry + i);
    map.gids[static_cast<size_t>(i)] =
        WholePattern(pitch, e) ? PitchSet::PatternOf(pitch.layout[e]) + 1 : 0;
  }
  TiledTileset t;
  t.name = "patterns";
  t.image = tilesetName;
  t.tileWidth = t.tileHeight = kPatternSize;
  t.columns = kTilesetColumns;
  t.tileCount = files.patterns;
  t.imageWidth = kTilesetColumns * kPatternSize;
  t.imageHeight = rows * kPatternSize;
  map.tilesets.push_back(t);
  map.properties.push_back({kPitchProperty, std::to_string(pitchIndex + 1)});
  map.properties.push_back({kPitchTypeProperty, PitchTypes[pitchType].name});
  map.properties.push_back({kPatternsProperty, std::to_string(files.patterns)});
  files.json = TiledMapJson(map);
  const std::vector<uint8_t> sheet =
      PatternSheet(pitch, t, t.imageWidth, t.imageHeight);
  files.png = EncodePng(t.imageWidth, t.imageHeight, sheet, t.imageWidth,
                        PaletteToBmpColours(PitchTypePalette(pitchType), 256));
  return files;
}

int PitchTypeOfMap(const TiledMap& map) {
  const std::string name = map.Property(kPitchTypeProperty);
  return name.empty() ? kNormalType : PitchTypeNamed(name);
}

int PitchIndexOfMap(const TiledMap& map) {
  const std::string text = map.Property(kPitchProperty);
  if (text.size() != 1 || text[0] < '1' || text[0] > '0' + kPitchCount)
    return -1;
  return text[0] - '1';
}

bool ApplyPitchMap(const PitchSet& before, const TiledMap& map,
                   const TiledTileset& tileset, const DecodedBmp& image,
                   int pitchType, PitchSet& after, PitchMapChanges& changes,
                   std::string& error) {
  changes = PitchMapChanges{};
  if (map.width != kLayoutColumns || map.height != kImageTileRows) {
    error = Format("the map is %dx%d tiles, a pitch %dx%d", map.width,
                   map.height, kLayoutColumns, kImageTileRows);
    return false;
  }
  if (map.tileWidth != kPatternSize || map.tileHeight != kPatternSize ||
      tileset.tileWidth != kPatternSize || tileset.tileHeight != kPatternSize) {
    error = "the map's tiles are not 16x16";
    return false;
  }
  if (image.width != tileset.imageWidth ||
      image.height != tileset.imageHeight) {
    error = Format("the tileset image is %dx%d, the tileset says %dx%d",
                   image.width, image.height, tileset.imageWidth,
                   tileset.imageHeight);
    return false;
  }
  // Every tile the tileset counts must lie inside its image (reckoned
  // wide, as the margins and spacing can be anything).
  const int tiles = tileset.tileCount;
  const int64_t step = int64_t{kPatternSize} + tileset.spacing;
  const int64_t across =
      (int64_t{image.width} - 2 * int64_t{tileset.margin} + tileset.spacing) /
      step;
  const int64_t down =
      (int64_t{image.height} - 2 * int64_t{tileset.margin} + tileset.spacing) /
      step;
  if (tiles > 0 &&
      (tileset.columns > across ||
       (int64_t{tiles} + tileset.columns - 1) / tileset.columns > down)) {
    error = Format("the tileset counts %d tiles, its image holds fewer", tiles);
    return false;
  }
  std::vector<uint8_t> indices;
  if (!TilesetIndices(image, tileset, tiles, pitchType, before, indices, error))
    return false;
  auto tileOf = [&](int n) {
    Tile tile{};
    int x0 = 0, y0 = 0;
    TileOrigin(tileset, n, x0, y0);
    for (int y = 0; y < kPatternSize; ++y)
      std::memcpy(tile.data() + y * kPatternSize,
                  &indices[static_cast<size_t>(y0 + y) * image.width +
                           static_cast<size_t>(x0)],
                  kPatternSize);
    return tile;
  };

  PitchSet pitch = before;
  const int kept = std::min(
      pitch.patternCount, static_cast<int>(pitch.block.size() / kPatternBytes));
  // The tiles that were the pitch's patterns: as many as the map says it
  // was exported with, so that patterns an earlier import of it added are
  // not taken for tiles drawn anew (empty, past the export's own).
  int own = kept;
  const std::string exported = map.Property(kPatternsProperty);
  if (!exported.empty() && exported.size() <= 5 &&
      std::all_of(exported.begin(), exported.end(),
                  [](char c) { return c >= '0' && c <= '9'; }))
    own = std::min(kept, std::stoi(exported));
  // Tiles of the pitch's own patterns, drawn anew, replace them.
  for (int n = 0; n < std::min(own, tiles); ++n) {
    const Tile tile = tileOf(n);
    uint8_t* p = pitch.MutablePattern(static_cast<uint32_t>(n));
    if (std::memcmp(p, tile.data(), kPatternBytes) == 0) continue;
    std::memcpy(p, tile.data(), kPatternBytes);
    ++changes.replaced;
  }
  pitch.block.resize(static_cast<size_t>(kept) * kPatternBytes);
  int count = kept;
  for (int i = 0; i < kImageTiles; ++i) {
    const uint32_t gid = map.gids[static_cast<size_t>(i)];
    const uint32_t id = gid & ~kTiledFlags;
    // An empty tile keeps what the pitch had there: a pitch has no empty
    // tile, and the export leaves empty only entries that name no whole
    // pattern. Said where it does name one.
    if (id == 0) {
      if (WholePattern(before, static_cast<size_t>(kFirstImageEntry + i))) {
        if (changes.firstEmpty < 0) changes.firstEmpty = i;
        ++changes.emptyKept;
      }
      continue;
    }
    if (gid & kTiledRotateHex) {
      error = Format("tile %d,%d is rotated as on a hexagonal map",
                     i % kLayoutColumns, i / kLayoutColumns);
      return false;
    }
    if (id < tileset.firstGid ||
        id - tileset.firstGid >= static_cast<uint32_t>(tiles)) {
      error = Format(
          "tile %d,%d shows tile id %u, which the tileset does not "
          "have",
          i % kLayoutColumns, i / kLayoutColumns, id);
      return false;
    }
    const int local = static_cast<int>(id - tileset.firstGid);
    const uint32_t flips =
        gid & (kTiledFlipX | kTiledFlipY | kTiledFlipDiagonal);
    int n = local;
    if (flips || local >= own) {
      const Tile tile = flips ? Flipped(tileOf(local), flips) : tileOf(local);
      n = FindPattern(pitch.block, count, tile);
      if (n < 0) {
        pitch.block.insert(pitch.block.end(), tile.begin(), tile.end());
        n = count++;
        ++changes.added;
      }
    }
    const size_t e = static_cast<size_t>(kFirstImageEntry + i);
    // A layout too short for the image grows to hold all of it.
    if (e >= pitch.layout.size()) pitch.layout.resize(kEndImageEntry, 0);
    const uint32_t entry = static_cast<uint32_t>(n) * kPatternBytes;
    if (pitch.layout[e] == entry) continue;
    pitch.layout[e] = entry;
    ++changes.placed;
  }
  pitch.patternCount = count;
  pitch.entryCount = static_cast<int32_t>(pitch.layout.size());
  if (changes.any()) pitch.modified = true;
  after = std::move(pitch);
  return true;
}

}  // namespace vokra
