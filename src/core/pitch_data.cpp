#include "core/pitch_data.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "base/copy_block.h"
#include "base/strings.h"
#include "core/commit_files.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/messages.h"
#include "core/paint_stamp.h"
#include "core/shell.h"
#include "core/sprite_draw.h"
#include "core/sprite_table.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"
#include "formats/image_file.h"

namespace vokra {

namespace {

PitchState g_pitches;

constexpr uint8_t kGridColour = 254;
constexpr int kCacheTileColumns = kCacheWidth / kPatternSize;  // 21
constexpr int kCacheTileRows = kCacheHeight / kPatternSize;    // 14
constexpr int kPatternDigitBase = 113;                         // + '1'..'9'

// A pattern number as it shows on its tile: for each of the tile's 16
// rows, a mask of the pixels it paints and their values, as two words of
// eight pixels each.
struct NumberLabel {
  bool made = false;
  int first = 0, end = 0;  // the rows that paint
  std::array<uint64_t, 2 * kPatternSize> mask{}, values{};
};

// The pattern numbers of the view, each drawn once with the digit sprites
// of the moment and painted again from then on.
struct NumberLabels {
  std::vector<uint8_t> digits;  // the digit sprites they were drawn with
  int height = 0;  // the rows a number can paint, from its top-left corner
  // By number: a layout can name any, but the patterns a block can hold
  // are far fewer; a number past them is drawn each time, into `beyond`.
  std::vector<NumberLabel> labels;
  NumberLabel beyond;
  PaintStamp scratch;
};
NumberLabels g_labels;
constexpr uint32_t kMaxLabels = 4096;

// Forgets the labels when a digit sprite has changed since they were drawn
// (or none were).
void CheckNumberLabels() {
  constexpr size_t kFirstDigit = kPatternDigitBase + '1';
  if (!g_labels.digits.empty() && SameSprites(kFirstDigit, 9, g_labels.digits))
    return;
  g_labels.labels.clear();
  SnapshotSprites(kFirstDigit, 9, g_labels.digits);
  // Drawn from row 1: the tallest digit, or the line-drawn zero's six rows,
  // within the 200 rows drawing is cut at.
  int tallest = 6;
  for (size_t d = 0; d < 9; ++d)
    tallest = std::max<int>(tallest, Sprites().table[kFirstDigit + d].height);
  g_labels.height = std::min(kFrameHeight, 1 + tallest);
}

// Pattern number `number` as DrawPatternNumber draws it at (1, 1) of a
// tile, cut to the tile: a digit sprite can be of any size.
void MakeNumberLabel(uint32_t number, NumberLabel& label) {
  PaintStamp& drawn = g_labels.scratch;
  drawn.Record(
      kFrameWidth, g_labels.height, [number](uint8_t* image, int pitch) {
        DrawPatternNumber(static_cast<int>(number), 1, 1, image, pitch);
      });
  label = NumberLabel{};
  label.made = true;
  label.first = kPatternSize;
  drawn.ForEachPainted([&label](int x, int y, uint8_t value) {
    if (x >= kPatternSize || y >= kPatternSize) return;
    const int word = 2 * y + x / 8;
    const int shift = 8 * (x % 8);
    label.mask[word] |= uint64_t{0xFF} << shift;
    label.values[word] |= uint64_t{value} << shift;
    label.first = std::min(label.first, y);
    label.end = std::max(label.end, y + 1);
  });
}

// Pixel rows are words in memory order: the first pixel is the lowest byte
// on a little-endian machine, the highest on a big-endian one.
uint64_t InMemoryOrder(uint64_t littleEndian) {
  if constexpr (std::endian::native == std::endian::little) return littleEndian;
  uint64_t v = 0;
  for (int k = 0; k < 8; ++k) v = v << 8 | ((littleEndian >> (8 * k)) & 0xFF);
  return v;
}

const NumberLabel& LabelOf(uint32_t number) {
  if (number >= kMaxLabels) {
    MakeNumberLabel(number, g_labels.beyond);
    return g_labels.beyond;
  }
  if (number >= g_labels.labels.size()) g_labels.labels.resize(number + 1);
  NumberLabel& label = g_labels.labels[number];
  if (!label.made) MakeNumberLabel(number, label);
  return label;
}

void DrawNumberLabel(const NumberLabel& label, uint8_t* tile) {
  for (int y = label.first; y < label.end; ++y) {
    uint8_t* row = tile + static_cast<ptrdiff_t>(y) * kCacheWidth;
    for (int w = 0; w < 2; ++w) {
      uint64_t pixels;
      std::memcpy(&pixels, row + 8 * w, 8);
      pixels = (pixels & ~InMemoryOrder(label.mask[2 * y + w])) |
               InMemoryOrder(label.values[2 * y + w]);
      std::memcpy(row + 8 * w, &pixels, 8);
    }
  }
}

bool ReadWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  GameFile file = OpenGameFile(name, GF_READ | GF_SHARE_READ);
  if (!file.Valid()) {
    ReportInitError(Format("Can't open %s", name.c_str()));
    return false;
  }
  // A length that cannot be learnt is no empty pitch: a save would write
  // the file back empty.
  uint64_t size = 0;
  if (!file.Size(size)) {
    ReportInitError(Format("Can't read file %s", name.c_str()));
    return false;
  }
  bytes.assign(static_cast<size_t>(size), 0);
  if (!file.Read(bytes)) {
    ReportInitError(Format("Can't read file %s", name.c_str()));
    return false;
  }
  return true;
}

}  // namespace

PitchState& Pitches() { return g_pitches; }
void ResetPitchState() { g_pitches = PitchState{}; }

GamePalette& PitchPalette() { return g_pitches.palette; }
const GamePalette* PitchPaletteOp() { return &g_pitches.palette; }

bool LoadPitchFiles() {
  for (int i = 0; i < kPitchCount; ++i) {
    PitchSet& p = g_pitches.pitches[i];
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(PitchFileName(i, "dat"), bytes)) return false;
    p.layout = ParsePitchLayout(bytes);
    p.entryCount = static_cast<int32_t>(p.layout.size());
    if (!ReadWholeFile(PitchFileName(i, "blk"), p.block)) return false;
    p.patternCount = static_cast<int32_t>(p.block.size() / kPatternBytes);
  }
  g_pitches.palette = BasePitchPalette;
  g_pitches.cache = PitchViewCache{};
  return true;
}

std::vector<PendingWrite> PitchFilesToSave() {
  std::vector<PendingWrite> writes;
  if (!g_pitches.patternsModified && !g_pitches.layoutsModified) return writes;
  for (int i = 0; i < kPitchCount; ++i) {
    const PitchSet& p = g_pitches.pitches[i];
    if (!p.modified) continue;
    auto& bytes = g_pitches.layoutBytes[i];
    bytes = SerializePitchLayout(p.layout, static_cast<size_t>(p.entryCount));
    writes.push_back({PitchFileName(i, "dat"), bytes});
    // A block that held a partial pattern at its end loses it.
    const size_t blockBytes = std::min(
        p.block.size(), static_cast<size_t>(p.patternCount) * kPatternBytes);
    writes.push_back({PitchFileName(i, "blk"),
                      std::span<const uint8_t>(p.block.data(), blockBytes)});
  }
  return writes;
}

void PitchFilesSaved() {
  for (PitchSet& p : g_pitches.pitches) p.modified = false;
  g_pitches.patternsModified = false;
  g_pitches.layoutsModified = false;
}

bool SavePitchFiles() {
  const std::vector<PendingWrite> writes = PitchFilesToSave();
  if (writes.empty()) return true;
  std::string failed;
  if (!CommitFiles(writes, failed)) return false;
  PitchFilesSaved();
  return true;
}

void MarkLayoutChanged(int pitchIndex) {
  g_pitches.pitches[pitchIndex].modified = true;
  g_pitches.layoutsModified = true;
  Shell().appFlags |= AF_UNSAVED;
}

void MarkPatternsChanged(int pitchIndex) {
  g_pitches.pitches[pitchIndex].modified = true;
  g_pitches.patternsModified = true;
  Shell().appFlags |= AF_UNSAVED;
}

GamePalette PitchTypePalette(int type) {
  type = std::clamp(type, 0, kPitchTypeCount - 1);
  GamePalette palette = g_pitches.palette;
  for (int i = 0; i < 9; ++i) {
    const size_t p = PitchTypePatchIndices[i];
    for (int c = 0; c < 3; ++c)
      palette[3 * p + c] =
          static_cast<uint8_t>((PitchTypes[type].colours[i][c] & 0xFE) * 2);
  }
  return palette;
}

void ApplyPitchType(int type) {
  const GamePalette before = g_pitches.palette;
  g_pitches.palette = PitchTypePalette(type);
  // TEST MODE applies its type every frame: where the window's frame shows
  // these colours already, a new frame would only cost.
  const ShellState& s = Shell();
  if (!(s.appFlags & AF_FULLSCREEN) && g_pitches.palette == before &&
      s.currentPalette == &g_pitches.palette && s.displaySurface &&
      s.currentFrame == s.displaySurface->pixels.data() &&
      s.displaySurface->colours == g_pitches.palette)
    return;
  SetPalette(&g_pitches.palette, &Shell().currentFrame, 1);
}

void InvalidatePitchView() { g_pitches.cache.valid = false; }

void DrawPatternNumber(int number, int x, int y, uint8_t* image, int stride) {
  char text[12];
  IntToText(number, text);
  const auto& table = Sprites().table;
  for (const char* c = text; *c; ++c) {
    if (*c >= '1' && *c <= '9') {
      const SpriteRecord& digit = table[kPatternDigitBase + *c];
      if (x + digit.width >= kFrameWidth) return;
      DrawSprite(x, y, image, &digit, stride, -1);
      x += digit.width + 1;
    } else if (*c == '0') {
      if (x + 5 > kFrameWidth || y + 5 > kFrameHeight) return;
      FillSpan(image, stride, x, x + 2, y, 2);
      FillSpan(image, stride, x, x + 2, y + 4, 2);
      FillColumn(image, stride, x, y + 1, y + 3, 2);
      FillColumn(image, stride, x + 2, y + 1, y + 3, 2);
      FillColumn(image, stride, x + 3, y + 1, y + 5, 3);
      FillSpan(image, stride, x + 1, x + 2, y + 5, 3);
      FillColumn(image, stride, x + 1, y + 1, y + 3, 3);
      x += 5;
    }
  }
}

void DrawTileCursor(uint8_t* frame, int pitch, int x, int y, uint8_t colour) {
  for (int row : {y, y + 1, y + 16, y + 15})
    ClippedSpan(frame, pitch, x, x + 16, row, colour);
  for (int column : {x, x + 1, x + 16, x + 15})
    ClippedColumn(frame, pitch, column, y, y + 16, colour);
}

void RenderPitch(uint8_t* frame, uint32_t x, uint32_t y, int rowPitch,
                 int pitchIndex, bool showGrid, bool showNumbers) {
  auto& cache = g_pitches.cache;
  const PitchSet& pitch = g_pitches.pitches[pitchIndex];
  const uint32_t key = (y / kPatternSize) * kLayoutColumns + x / kPatternSize;
  if (!cache.valid || cache.pitchIndex != pitchIndex || cache.key != key ||
      cache.grid != showGrid || cache.numbers != showNumbers) {
    uint8_t* image = cache.pixels.data();
    // The grid's columns are drawn a band of tiles at a time, over the tiles
    // just copied; below the last tile of a column (past the end of the
    // layout) a column reaches on to the bottom.
    std::array<int, kCacheTileColumns> columnEnd;
    columnEnd.fill(kCacheTileRows);
    if (showNumbers) CheckNumberLabels();
    for (int r = 0; r < kCacheTileRows; ++r) {
      for (int j = 0; j < kCacheTileColumns; ++j) {
        const size_t e = key + kFirstImageEntry +
                         static_cast<size_t>(kLayoutColumns) * r + j;
        if (e >= kViewEntries) {
          columnEnd[j] = std::min(columnEnd[j], r);
          continue;
        }
        uint8_t* tile = image +
                        static_cast<ptrdiff_t>(r * kPatternSize) * kCacheWidth +
                        j * kPatternSize;
        // A tile whose entry is missing or names bytes outside the block
        // shows empty.
        const uint8_t* pattern = pitch.TileOfEntry(e);
        for (int row = 0; row < kPatternSize; ++row) {
          uint8_t* dst = tile + static_cast<ptrdiff_t>(row) * kCacheWidth;
          if (pattern)
            std::memcpy(dst, pattern + row * kPatternSize, kPatternSize);
          else
            std::memset(dst, 0, kPatternSize);
        }
        // The grid's column is the tile's first; the number, cut to its
        // tile, goes over it while it is at hand (drawn from column 1, it
        // never reaches the grid).
        if (showGrid)
          for (int row = 0; row < kPatternSize; ++row)
            tile[static_cast<ptrdiff_t>(row) * kCacheWidth] = kGridColour;
        if (showNumbers && e < pitch.layout.size())
          DrawNumberLabel(LabelOf(PitchSet::PatternOf(pitch.layout[e])), tile);
      }
      if (showGrid)
        FillSpan(image, kCacheWidth, 0, kCacheWidth - 1, r * kPatternSize,
                 kGridColour);
    }
    if (showGrid)
      for (int j = 0; j < kCacheTileColumns; ++j)
        if (columnEnd[j] > 0 && columnEnd[j] < kCacheTileRows)
          FillColumn(image, kCacheWidth, j * kPatternSize,
                     static_cast<uint32_t>(columnEnd[j] * kPatternSize),
                     kCacheHeight - 1, kGridColour);
    cache.valid = true;
    cache.pitchIndex = pitchIndex;
    cache.key = key;
    cache.grid = showGrid;
    cache.numbers = showNumbers;
    ++cache.rebuilds;
  }
  const uint8_t* source =
      cache.pixels.data() +
      static_cast<ptrdiff_t>(y % kPatternSize) * kCacheWidth + x % kPatternSize;
  CopyRows(frame, rowPitch, source, kCacheWidth, kFrameWidth, kFrameHeight);
  Shell().frameOrigin =
      platform::FrameOrigin{static_cast<int>(x), static_cast<int>(y)};
  const int cx = g_pitches.cursorX, cy = g_pitches.cursorY;
  if (showGrid && cx + 17 < kCacheWidth && cy + 17 < kCacheHeight) {
    // The cursor box goes over the frame, where the view shows it, and not
    // into the cache, which keeps the tiles without it.
    DrawTileCursor(frame, rowPitch, cx - static_cast<int>(x % kPatternSize),
                   cy - static_cast<int>(y % kPatternSize),
                   static_cast<uint8_t>(52 + (g_pitches.cursorPhase & 7)));
  }
}

bool ReadPitchPaletteBitmap(GameFile& file, int width, int height,
                            const char* sizeReason,
                            std::span<const uint8_t> current,
                            std::vector<uint8_t>& image, std::string& reason) {
  std::vector<uint8_t> bytes;
  if (!ReadWholeBitmap(file, bytes, reason)) return false;
  const BmpInfo info = ReadImageInfo(bytes);
  if (info.fault == BmpFault::kNotBitmap) {
    reason = info.reason;
    return false;
  }
  if (info.width != width || info.height != height) {
    reason = sizeReason;
    return false;
  }
  const DecodedBmp bmp = DecodeImage(bytes);
  if (!bmp.ok()) {
    reason = bmp.reason;
    return false;
  }
  if (!bmp.indexed() && bmp.HasAlphaClear()) {
    reason = "transparent pixels:\na pitch has none";
    return false;
  }
  // A type recolours a few entries and nothing else, so a file exported in
  // any type keeps its indices whichever is shown now.
  for (int type = 0; type < kPitchTypeCount; ++type) {
    if (KeepsIndices(
            bmp, ColoursOf(PaletteToBmpColours(PitchTypePalette(type), 256)))) {
      image = bmp.indices;
      return true;
    }
  }
  ColourMapping mapped = MapToExportColours(
      bmp, ColoursOf(PaletteToBmpColours(PitchPalette(), 256)), current);
  if (!mapped.ok) {
    reason =
        "colours not in the pitch palette:\n"
        "keep the exported palette\nor save it as 24-bit colour";
    return false;
  }
  image = std::move(mapped.indices);
  return true;
}

std::vector<uint8_t> PitchImage(int pitchIndex) {
  return PitchImage(g_pitches.pitches[pitchIndex]);
}

std::vector<uint8_t> PitchImage(const PitchSet& pitch) {
  std::vector<uint8_t> image(
      static_cast<size_t>(kPitchImageWidth) * kPitchImageHeight, 0);
  for (int k = 0; k < kImageTileRows; ++k) {
    for (int c = 0; c < kLayoutColumns; ++c) {
      const uint8_t* pattern =
          pitch.TileOfEntry(static_cast<size_t>(kLayoutColumns) * (k + 1) + c);
      if (!pattern) continue;
      for (int row = 0; row < kPatternSize; ++row)
        std::memcpy(&image[static_cast<size_t>(k * kPatternSize + row) *
                               kPitchImageWidth +
                           static_cast<size_t>(c * kPatternSize)],
                    pattern + row * kPatternSize, kPatternSize);
    }
  }
  return image;
}

}  // namespace vokra
