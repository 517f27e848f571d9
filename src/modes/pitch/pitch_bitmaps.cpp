#include "modes/pitch/pitch_bitmaps.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/files.h"
#include "base/strings.h"
#include "core/errors.h"
#include "core/export_files.h"
#include "core/file_watch.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"
#include "formats/image_file.h"

namespace vokra {

namespace {

// The warning that the game cannot use all of an imported pitch stays
// longer than an ordinary message.
constexpr uint32_t kTooManyPatternsMs = 4000;

constexpr int kImageBytes = kPitchImageWidth * kPitchImageHeight;  // 569856
constexpr int kImageTiles = kImageTileRows * kLayoutColumns;       // 2226
// Pitches 1 to 5 store each of their first twelve distinct tiles twice.
constexpr int kLastDoubledPattern = 23;
constexpr int kLastPitchWithReservedPattern = 4;

// A tile's 256 bytes, row by row, out of the top-down image.
void CopyTile(std::span<const uint8_t> image, int k, int c, uint8_t* tile) {
  for (int row = 0; row < kPatternSize; ++row)
    std::memcpy(
        tile + row * kPatternSize,
        image.data() +
            static_cast<size_t>(k * kPatternSize + row) * kPitchImageWidth +
            static_cast<size_t>(c * kPatternSize),
        kPatternSize);
}

int32_t SignedByteSum(const uint8_t* tile) {
  int32_t sum = 0;
  for (int i = 0; i < kPatternBytes; ++i) sum += static_cast<int8_t>(tile[i]);
  return sum;
}

// The pattern store of an import: patterns with the checksum each was
// stored under.
class PatternStore {
 public:
  PatternStore() {
    block_.reserve(static_cast<size_t>(kMaxImportPatterns) * kPatternBytes);
    checksums_.reserve(kMaxImportPatterns);
  }
  int last() const { return static_cast<int>(checksums_.size()) - 1; }
  void Add(const uint8_t* tile, int32_t checksum) {
    block_.insert(block_.end(), tile, tile + kPatternBytes);
    checksums_.push_back(checksum);
  }
  // From the last stored pattern down, so a tile matches the latest of
  // equal patterns; -1 when none matches.
  int Find(const uint8_t* tile, int32_t checksum) const {
    for (int n = last(); n >= 0; --n)
      if (checksums_[static_cast<size_t>(n)] == checksum &&
          std::memcmp(block_.data() + static_cast<size_t>(n) * kPatternBytes,
                      tile, kPatternBytes) == 0)
        return n;
    return -1;
  }
  std::vector<uint8_t> TakeBlock() { return std::move(block_); }

 private:
  std::vector<uint8_t> block_;
  std::vector<int32_t> checksums_;
};

void ShowFailure(const std::string& name, const std::string& reason) {
  ShowMessage(
      Format("Error inserting pitch from %s\n%s", name.c_str(), reason.c_str()),
      kMessageMs, kCentredMessage);
}

// The top-down image of the import bitmap in the pitch palette's indices,
// or false with the reason when it is not a complete 672 x 848 bitmap in
// those colours.
bool ReadPitchBitmap(GameFile& file, int pitchIndex,
                     std::vector<uint8_t>& image, std::string& reason) {
  return ReadPitchPaletteBitmap(file, kPitchImageWidth, kPitchImageHeight,
                                "a pitch bitmap is 672x848",
                                PitchImage(pitchIndex), image, reason);
}

// The second line under a missing pitchN.bmp: F2 names its file after the
// pitch type, so the user has to rename it.
std::string MissingPitchHint(int pitchIndex) {
  std::vector<std::string> exports =
      ListGameFiles(Format("pitch%d-*.bmp", pitchIndex + 1));
  for (const std::string& png :
       ListGameFiles(Format("pitch%d-*.png", pitchIndex + 1)))
    exports.push_back(png);
  if (exports.size() == 1) {
    const std::string wanted = WithImageExtension(
        PitchImportName(pitchIndex), ImageKindOfName(exports.front()));
    return Format("rename %s to %s", exports.front().c_str(), wanted.c_str());
  }
  const std::string wanted = ExportImageName(PitchImportName(pitchIndex));
  return Format(
      "F2 writes %s:\nrename it %s",
      ExportImageName(Format("pitch%d-TYPE.bmp", pitchIndex + 1)).c_str(),
      wanted.c_str());
}

}  // namespace

std::string PitchExportName(int pitchIndex, int pitchType) {
  return Format("pitch%d-%s.bmp", pitchIndex + 1, PitchTypes[pitchType].name);
}

std::string PitchImportName(int pitchIndex) {
  std::string name = "pitchx.bmp";
  name[5] = static_cast<char>('1' + pitchIndex);
  return name;
}

PitchPatterns BuildPitchPatterns(std::span<const uint8_t> image,
                                 int pitchIndex) {
  const bool reserved = pitchIndex <= kLastPitchWithReservedPattern;
  PatternStore store;
  if (reserved) {
    const uint8_t zeros[kPatternBytes] = {};
    store.Add(zeros, 0);
  }
  PitchPatterns result;
  result.tileMap.assign(kImageTiles, 0);
  uint8_t tile[kPatternBytes];
  for (int k = 0; k < kImageTileRows; ++k) {
    for (int c = 0; c < kLayoutColumns; ++c) {
      CopyTile(image, k, c, tile);
      const int32_t checksum = SignedByteSum(tile);
      int n = store.Find(tile, checksum);
      if (n < 0) {
        store.Add(tile, checksum);
        n = store.last();
      }
      result.tileMap[static_cast<size_t>(k * kLayoutColumns + c)] =
          static_cast<uint16_t>(n);
      // The copy's checksum is off by one, so no tile ever matches it.
      const int last = store.last();
      if (reserved && (last & 1) && last <= kLastDoubledPattern)
        store.Add(tile, checksum + 1);
    }
  }
  result.count = store.last() + 1;
  result.block = store.TakeBlock();
  return result;
}

bool ExportPitchBitmap(int pitchIndex, int pitchType) {
  const std::string name =
      ExportImageName(PitchExportName(pitchIndex, pitchType));
  bool written = false;
  if (!TryAllocate([&] {
        const std::vector<uint8_t> image = PitchImage(pitchIndex);
        written = WriteIndexedImageFile(
            name, kPitchImageWidth, kPitchImageHeight, image, kPitchImageWidth,
            PaletteToBmpColours(PitchPalette(), 256));
      }) ||
      !written)
    return false;
  NoteOwnFileWritten(name);
  ShowMessage(Format("Saved %s OK", name.c_str()), kMessageMs, kCentredMessage);
  return true;
}

void ImportPitchBitmap(int pitchIndex) {
  if (pitchIndex < 0 || pitchIndex >= kPitchCount) return;
  const std::string name = ImportImageName(PitchImportName(pitchIndex));
  ImportPitchBitmapFile(pitchIndex, name,
                        Format("Pitch replaced with %s OK.", name.c_str()));
}

void ImportPitchBitmapFile(int pitchIndex, const std::string& name,
                           const std::string& done) {
  if (pitchIndex < 0 || pitchIndex >= kPitchCount) return;
  GameFile file = OpenGameFile(name, GF_READ | GF_SHARE_READ);
  if (!file.Valid()) {
    ShowMessage(Format("%s not found.\n%s", name.c_str(),
                       MissingPitchHint(pitchIndex).c_str()),
                kMessageMs, kCentredMessage);
    return;
  }
  std::vector<uint8_t> image;
  bool read = false;
  std::string reason;
  if (!TryAllocate([&] {
        image.reserve(kImageBytes);
        read = ReadPitchBitmap(file, pitchIndex, image, reason);
      }))
    return ShowFailure(name, "not enough memory");
  if (!read) return ShowFailure(name, reason);
  file.Close();

  PitchPatterns patterns;
  std::vector<uint32_t> layout;
  PitchSet& pitch = Pitches().pitches[pitchIndex];
  if (!TryAllocate([&] {
        patterns = BuildPitchPatterns(image, pitchIndex);
        layout = pitch.layout;
        // A layout too short for the image grows to hold all of it.
        if (layout.size() < static_cast<size_t>(kEndImageEntry))
          layout.resize(kEndImageEntry, 0);
      }))
    return ShowFailure(name, "not enough memory");

  const int count = patterns.count;
  const uint32_t lastOffset = static_cast<uint32_t>(count - 1) * kPatternBytes;
  // Entries the image does not cover keep their value unless it names a
  // pattern that is gone.
  for (uint32_t& entry : layout)
    if (PitchSet::PatternOf(entry) >= static_cast<uint32_t>(count))
      entry = lastOffset;
  for (int t = 0; t < kImageTiles; ++t)
    layout[static_cast<size_t>(kFirstImageEntry + t)] =
        static_cast<uint32_t>(patterns.tileMap[static_cast<size_t>(t)]) *
        kPatternBytes;

  pitch.block = std::move(patterns.block);
  pitch.layout = std::move(layout);
  pitch.entryCount = static_cast<int32_t>(pitch.layout.size());
  pitch.patternCount = count;
  MarkLayoutChanged(pitchIndex);

  if (count > MAX_GAME_PATTERNS)
    ShowMessage(Format("To many unique patterns: %d\nVOKRA can handle only %d",
                       count, MAX_GAME_PATTERNS),
                kTooManyPatternsMs, kCentredMessage);
  else
    ShowMessage(done, kMessageMs, kCentredMessage);
}

int PitchOfBitmapName(const std::string& name) {
  // pitchN.bmp or .png in any case: the name Insert reads, not F2's
  // pitchN-TYPE.bmp.
  if (!MatchNoCase("pitch?.bmp", name.c_str()) &&
      !MatchNoCase("pitch?.png", name.c_str()))
    return -1;
  const int pitch = name[5] - '1';
  return pitch >= 0 && pitch < kPitchCount ? pitch : -1;
}

}  // namespace vokra
