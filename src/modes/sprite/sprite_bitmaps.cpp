/*
 * Turns a table sprite into an indexed image file and back, and replaces the loaded team file with
 * its counterpart. An export draws the record into a buffer of colour values and writes that with
 * a 17-entry colour table. An import decodes the file, maps its pixels to sprite values through
 * SpriteValuesOf and hands them to ReplaceSpritePixels, which packs them into the record and marks
 * the owning file modified. The bulk versions loop over the single ones with their messages off.
 * Records live in the shared Sprites() table, and the mode's current background comes from
 * SpriteMode().
 */
#include "modes/sprite/sprite_bitmaps.h"

#include <algorithm>

#include "base/files.h"
#include "base/strings.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/export_files.h"
#include "core/file_watch.h"
#include "core/messages.h"
#include "core/shell.h"
#include "core/sprite_draw.h"
#include "core/sprite_table.h"
#include "formats/bitplanes.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"
#include "formats/image_file.h"
#include "modes/sprite/sprite_mode.h"

namespace vokra {

namespace {

// A batch that failed says so a little longer than an ordinary message;
// one that worked clears the "Please wait" message almost at once.
constexpr uint32_t kBatchFailedMs = 1200;
constexpr uint32_t kBatchDoneMs = 10;

// Puts the picture on screen before a long operation, so that its "Please
// wait..." text is seen.
void ShowFrameNow() {
  if (Shell().appFlags & AF_FULLSCREEN)
    PresentFrame();
  else
    SendAppMessage(win::WM_PAINT, 0, 0);
}

// Reads the bitmap's pixels as sprite values; false on any format or read
// failure, with tooBig set when the size alone was refused and reason
// saying what was wrong.
bool ReadSpriteBitmap(GameFile& file, const SpriteRecord& record,
                      uint8_t background, int& width, int& height,
                      std::vector<uint8_t>& values, bool& tooBig,
                      std::string& reason) {
  tooBig = false;
  std::vector<uint8_t> bytes;
  if (!ReadWholeBitmap(file, bytes, reason)) return false;
  // The header is looked at before the pixels, so an oversized picture is refused without being
  // decoded. Only kNotBitmap stops here; with another fault it goes on to DecodeImage, which gives
  // its own reason.
  const BmpInfo info = ReadImageInfo(bytes);
  if (info.fault == BmpFault::kNotBitmap) {
    reason = info.reason;
    return false;
  }
  // 320 x 200 still passes, while 321 x 200 gives "321 wide: at most 320". When both sides are too
  // large, the width is the one named.
  if (info.width > kMaxSpriteWidth || info.height > kMaxSpriteHeight) {
    tooBig = true;
    reason = info.width > kMaxSpriteWidth
                 ? Format("%d wide: at most %d", info.width, kMaxSpriteWidth)
                 : Format("%d high: at most %d", info.height, kMaxSpriteHeight);
    return false;
  }
  const DecodedBmp bmp = DecodeImage(bytes);
  if (!bmp.ok()) {
    reason = bmp.reason;
    return false;
  }
  // The record is the sprite as it is before the import. Width and height are written only after
  // this succeeds, so the caller must not use them on false.
  if (!SpriteValuesOf(bmp, record, background, values, reason)) return false;
  width = bmp.width;
  height = bmp.height;
  return true;
}

}  // namespace

// The colours a sprite is exported with: the sixteen sprite colours and
// the background as 16.
std::vector<RgbQuad> SpriteColours(uint8_t background) {
  std::vector<RgbQuad> colours = PaletteToBmpColours(StandardPalette, 16);
  // The background indexes the full 256-colour palette. On background 3, entries 3 and 16 get the
  // same RGB, which is how a colour can become ambiguous on the way back in.
  colours.push_back(PaletteToBmpColours(StandardPalette, 256)[background]);
  return colours;
}

// The sprite as its export holds it: colour values, 16 where transparent.
std::vector<uint8_t> SpriteIndices(const SpriteRecord& record, int stride) {
  // The buffer starts out filled with 16, so pixels the sprite does not draw, and the padding
  // where stride exceeds the width, keep that index.
  std::vector<uint8_t> buffer(static_cast<size_t>(stride) * record.height,
                              kSpriteTransparentIndex);
  DrawSprite(0, 0, buffer.data(), &record, stride, -1);
  return buffer;
}

bool SpriteValuesOf(const DecodedBmp& bmp, const SpriteRecord& record,
                    uint8_t background, std::vector<uint8_t>& values,
                    std::string& reason) {
  // A file that still starts with the sixteen sprite colours is an export
  // kept in order, whose entry 16 is the background it was exported on,
  // even if another one is shown now.
  std::vector<Rgb> table = ColoursOf(SpriteColours(background));
  // The size test comes first because both the comparison of sixteen entries and the read of entry
  // 16 need at least 17 colours in the file.
  if (bmp.indexed() && bmp.colours.size() > kSpriteTransparentIndex &&
      std::equal(table.begin(), table.begin() + kSpriteTransparentIndex,
                 bmp.colours.begin()))
    table[kSpriteTransparentIndex] = bmp.colours[kSpriteTransparentIndex];
  // Stays empty when the sizes differ, as the old pixels then have no counterpart in the new
  // picture. The stride is the bare width, giving one value for each pixel without row padding.
  std::vector<uint8_t> current;
  if (record.width == bmp.width && record.height == bmp.height)
    current = SpriteIndices(record, bmp.width);
  // Transparent or a colour of the same RGB is no choice to guess at.
  ColourMapping mapped =
      MapToExportColours(bmp, table, current, kSpriteTransparentIndex);
  if (!mapped.ok) {
    reason = mapped.ambiguous ? "the background is also a sprite colour:\n"
                                "export on background key 3"
                              : "colours not in the sprite palette:\n"
                                "keep the exported palette\n"
                                "or save it as 24-bit colour";
    return false;
  }
  // Brings each index into the four bits a packed pixel has: 16 becomes 0 and 5 stays 5. Index 0
  // also stays 0, so it ends up transparent just like 16.
  for (uint8_t& b : mapped.indices)
    b = b == kSpriteTransparentIndex ? 0 : static_cast<uint8_t>(b & 0x0F);
  values = std::move(mapped.indices);
  return true;
}

// Checks the arguments and allocates before it touches the table, so a refusal leaves the record
// whole. The values must come row after row without padding, each at most 15: a larger one would
// spill into its neighbour's half of the byte.
bool ReplaceSpritePixels(int n, int width, int height,
                         std::span<const uint8_t> values) {
  if (n < 0 || n >= kSpriteCount || width <= 0 || height <= 0 ||
      width > kMaxSpriteWidth || height > kMaxSpriteHeight ||
      values.size() != static_cast<size_t>(width) * height)
    return false;
  // Rows are rounded up to units of 16 pixels, 8 bytes each. A 20 x 10 sprite takes 2 units, 16
  // bytes a row and 160 bytes in all; the largest, 320 x 200, takes 32000 bytes, which still fits
  // the 16-bit dataSize.
  const int units = (width + 15) / 16;
  const int rowBytes = units * 8;
  const int size = rowBytes * height;
  std::vector<uint8_t> pixels;
  // The zero fill is needed twice over: the pixels are ORed in below, and the padding right of the
  // width must read as transparent.
  if (!TryAllocate([&] { pixels.assign(static_cast<size_t>(size), 0); }))
    return false;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v = values[static_cast<size_t>(y) * width + x];
      // Two pixels share a byte, the even one in the high half: values 5 and 9 are stored as 0x59.
      uint8_t& b = pixels[static_cast<size_t>(y * rowBytes + x / 2)];
      b |= (x & 1) ? v : static_cast<uint8_t>(v << 4);
    }
  }
  SpriteRecord& r = Sprites().table[n];
  SpriteFileEntry& entry = Sprites().files[r.fileIndex];
  // The file's size moves by the difference between new and old pixels: 1000 with 160 bytes
  // replaced by 96 becomes 936. This has to come before r.dataSize is overwritten below, and the
  // 64-bit sum lets the difference be negative.
  entry.size = static_cast<uint32_t>(static_cast<int64_t>(entry.size) + size -
                                     r.dataSize);
  r.pixels = std::move(pixels);
  r.width = static_cast<int16_t>(width);
  r.height = static_cast<int16_t>(height);
  r.units = static_cast<int16_t>(units);
  // Whole quarters only, so a height of 10 gives 2. The largest height gives 50, well within a
  // byte.
  r.quarterHeight = static_cast<uint8_t>(height / 4);
  r.dataSize = static_cast<int16_t>(size);
  r.replaced = 1;
  // RevertToSaved and the question before a team switch go by this flag. AF_UNSAVED can be set
  // directly, since one modified file is enough for it.
  entry.modified = true;
  Shell().appFlags |= AF_UNSAVED;
  return true;
}

// Padded to four digits, so 7 gives spr0007.bmp; SpriteOfBitmapName reads the number back from
// those same positions.
std::string SpriteBitmapName(int n) { return Format("spr%04d.bmp", n); }

bool ExportSpriteBitmap(int n, uint8_t background, const SpriteRecord* record,
                        bool quiet) {
  // The cast turns a negative number into a huge one, so one comparison refuses both ends. n only
  // names the file; the pixels come from record, which may be null.
  if (!record || static_cast<uint32_t>(n) > kSpriteCount - 1) return false;
  // Read as unsigned, a negative size becomes a large one and is refused too, before it can size
  // the buffer.
  if (static_cast<uint16_t>(record->width) > kMaxSpriteWidth ||
      static_cast<uint16_t>(record->height) > kMaxSpriteHeight)
    return false;
  const int width = record->width;
  const int height = record->height;
  // The buffer and the writer must agree on this stride, or the rows would be read shifted.
  const int stride = BmpStride(width);
  const std::vector<uint8_t> buffer = SpriteIndices(*record, stride);
  const std::vector<RgbQuad> colours = SpriteColours(background);
  const std::string name = ExportImageName(SpriteBitmapName(n));
  if (!WriteIndexedImageFile(name, width, height, buffer, stride, colours,
                             kSpriteTransparentIndex))
    return false;
  // Reached only after a successful write, so a failed export is not noted as the program's own
  // file.
  NoteOwnFileWritten(name);
  if (!quiet)
    ShowMessage(Format("Saved %s OK", name.c_str()), kMessageMs,
                kCentredMessage);
  return true;
}

void ExportAllSpriteBitmaps() {
  ShowFrameNow();
  auto& table = Sprites().table;
  bool ok = true;
  // Stops at the first failure; files written before it stay on disk.
  for (int n = 0; n < kSpriteCount && ok; ++n)
    ok = ExportSpriteBitmap(n, SpriteMode().background, &table[n], true);
  if (!ok) {
    ShowMessage("Error: not all sprites saved", kBatchFailedMs,
                kCentredMessage);
    RequestRedraw();
  } else {
    ShowMessage("", kBatchDoneMs, 0);
  }
}

bool ImportSpriteBitmap(int n, bool quiet) {
  if (static_cast<uint32_t>(n) >= kSpriteCount) return false;
  return ImportSpriteBitmapFile(n, ImportImageName(SpriteBitmapName(n)),
                                quiet ? "" : "Sprite replaced OK", quiet);
}

bool ImportSpriteBitmapFile(int n, const std::string& name,
                            const std::string& done, bool quiet) {
  // Must come before the table is indexed with n. From here on the sprite stays as it was unless
  // ReplaceSpritePixels succeeds.
  if (static_cast<uint32_t>(n) >= kSpriteCount) return false;
  GameFile file = OpenGameFile(name, GF_READ | GF_SEQUENTIAL | GF_SHARE_READ);
  if (!file.Valid()) {
    if (!quiet)
      ShowMessage(Format("%s not found.", name.c_str()), kMessageMs,
                  kCentredMessage);
    return false;
  }
  int width = 0, height = 0;
  std::vector<uint8_t> values;
  bool tooBig = false;
  std::string reason;
  SpriteRecord& r = Sprites().table[n];
  if (!ReadSpriteBitmap(file, r, SpriteMode().background, width, height, values,
                        tooBig, reason)) {
    file.Close();
    if (!quiet) {
      ShowMessage(
          (tooBig ? std::string("Sprite too big")
                  : Format("Error replacing sprite with %s", name.c_str())) +
              "\n" + reason,
          kMessageMs, kCentredMessage);
    }
    return false;
  }
  file.Close();
  if (!ReplaceSpritePixels(n, width, height, values)) {
    if (!quiet) ShowMessage("Out of memory", kMessageMs, kCentredMessage);
    return false;
  }
  if (!quiet) ShowMessage(done, kMessageMs, kCentredMessage);
  return true;
}

int SpriteOfBitmapName(const std::string& name) {
  // sprNNNN.bmp or sprNNNN.png, in any case.
  constexpr size_t kLength = 11;
  // The exact length keeps the digit positions 3 to 6 inside the name; the ? wildcards accept
  // characters that are not digits, so those are tested one by one below.
  if (name.size() != kLength || !(MatchNoCase("spr????.bmp", name.c_str()) ||
                                  MatchNoCase("spr????.png", name.c_str())))
    return -1;
  int n = 0;
  for (size_t i = 3; i < 7; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    // The digits of spr0012.png take n through 0, 0, 1 and 12.
    n = n * 10 + (name[i] - '0');
  }
  return n < kSpriteCount ? n : -1;
}

void ImportAllSpriteBitmaps() {
  ShowFrameNow();
  // Each sprite once: from its .bmp where it has one, else its .png.
  std::vector<bool> done(kSpriteCount, false);
  for (const char* pattern : {"spr????.bmp", "spr????.png"}) {
    for (const std::string& name : ListGameFiles(pattern)) {
      const std::string digits = name.substr(3, 4);
      // The pattern also lists names such as sprab12.bmp. They are passed over before std::stoi,
      // which throws when no number can be read.
      if (!std::all_of(digits.begin(), digits.end(),
                       [](char c) { return c >= '0' && c <= '9'; }))
        continue;
      const int n = std::stoi(digits);
      if (n >= kSpriteCount || done[static_cast<size_t>(n)]) continue;
      // Marked before the import and whatever its outcome, so a .bmp that fails is not followed by
      // the .png of the same number. The result is ignored, and one bad file does not end the
      // batch.
      done[static_cast<size_t>(n)] = true;
      ImportSpriteBitmap(n, true);
    }
  }
  ShowMessage("", kBatchDoneMs, 0);
}

// Opens, measures and reads the other file into a local buffer first, so a failure in those steps
// leaves the entry alone. It does not ask about unsaved edits; the caller does that beforehand.
void SwitchTeamFile() {
  auto& s = Sprites();
  SpriteFileEntry& entry = s.files[kTeamFileEntry];
  std::string name = entry.name;
  // A '3' at this position becomes '2', and any other character becomes '3'. The name must have at
  // least five characters.
  name[4] = name[4] == '3' ? '2' : '3';
  GameFile file = OpenGameFile(name, SpriteDataFileFlags());
  if (!file.Valid()) {
    ShowMessage(Format("Can't open %s", name.c_str()), kMessageMs,
                kCentredMessage);
    return;
  }
  uint64_t length = 0;
  if (!file.Size(length)) {
    ShowMessage(Format("Can't read file %s", name.c_str()), kMessageMs,
                kCentredMessage);
    return;
  }
  std::vector<uint8_t> image;
  // Entry sizes are 32 bits wide, so a longer file is refused before the allocation is tried.
  if (length > UINT32_MAX ||
      !TryAllocate([&] { image.assign(static_cast<size_t>(length), 0); })) {
    ShowMessage(Format("Not enough memory to load file %s", name.c_str()),
                kMessageMs, kCentredMessage);
    return;
  }
  if (!file.Read(image)) {
    ShowMessage(Format("Can't read file %s", name.c_str()), kMessageMs,
                kCentredMessage);
    return;
  }
  // Take the file over only when its sprites are all there, so that a
  // damaged file leaves the loaded team as it was.
  std::vector<uint8_t> oldImage = std::move(entry.image);
  // The image and its size go into the entry before the parse, which is given only the entry's
  // number. The old image was moved, not copied, so putting it back needs no memory.
  entry.image = std::move(image);
  const uint32_t oldSize = entry.size;
  entry.size = static_cast<uint32_t>(length);
  if (!ParseSpriteFile(kTeamFileEntry, false)) {
    entry.image = std::move(oldImage);
    entry.size = oldSize;
    ShowMessage(Format("%s is damaged", name.c_str()), kMessageMs,
                kCentredMessage);
    return;
  }
  // Name and handle change only after the parse has succeeded; on the damaged path they still
  // belong to the old file.
  entry.name = name;
  entry.handle = std::move(file);
  entry.capacity = entry.size;
  // Newly parsed pixels are in bitplanes, while drawing and replacing work on two pixels to a
  // byte, so each record of the file is converted once.
  for (uint32_t i = 0; i < entry.count; ++i)
    PlanarToChunky(&s.table[entry.first + i]);
  ShowMessage(Format("Loaded %s OK", name.c_str()), kMessageMs,
              kCentredMessage);
  // Cleared before RecomputeUnsaved, which works from what is still modified; edits in other files
  // can keep AF_UNSAVED set.
  entry.modified = false;
  RecomputeUnsaved();
}

}  // namespace vokra
