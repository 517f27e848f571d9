// Exchanging the current picture with a bitmap of the same base name: F2
// writes it, INSERT reads it back into the picture and its ".256" file.
#include <algorithm>
#include <array>
#include <utility>

#include "base/files.h"
#include "base/strings.h"
#include "core/commit_files.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/export_files.h"
#include "core/file_watch.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/pictures.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"
#include "formats/image_file.h"
#include "modes/picture/picture_mode.h"

namespace vokra {

using namespace win;

namespace {

constexpr int kImportMessagePlacement =
    TEXT_BACKGROUND | TEXT_VCENTRE | TEXT_HCENTRE;
constexpr size_t kNameLimit = 259;

void ShowImportMessage(const char* pattern, const std::string& name) {
  ShowMessage(Format(pattern, name.c_str()), kMessageMs,
              kImportMessagePlacement);
}

// A refused bitmap: the message, and under it why.
void ShowRefusal(const char* pattern, const std::string& name,
                 const std::string& reason) {
  ShowMessage(Format(pattern, name.c_str()) + "\n" + reason, kMessageMs,
              kImportMessagePlacement);
}

// The colour table F2 writes the picture with.
std::vector<Rgb> ExportColours(const Picture& picture) {
  GamePalette palette{};
  const auto source = picture.Palette();
  std::copy(source.begin(), source.end(), palette.begin());
  return ColoursOf(PaletteToBmpColours(palette, 256));
}

// The end of every import: the picture read back from its file, as F3
// reads it, and the shown palette rebuilt from it.
void ReloadAfterImport() {
  SendAppMessage(WM_KEYDOWN, VK_F3, 0);
  auto& st = Pictures();
  st.framePaletteCurrent = false;
  if (const Picture* picture = CurrentPicture()) {
    const auto palette = picture->Palette();
    std::copy(palette.begin(), palette.end(), st.workPalette.begin());
  }
  SetPalette(&st.workPalette, &Shell().currentFrame, 1);
  st.appliedGamma = kNoGammaApplied;
  ApplyPictureGamma();
}

// The new file: the picture's 64768 bytes, then whatever the old file held
// past them, so that nothing of it is lost. False when that tail cannot be
// read, or the old file's length cannot be learnt (it may have one).
bool BuildNewPictureFile(const Picture& picture, GameFile& old,
                         std::vector<uint8_t>& contents) {
  contents = picture.block;
  uint64_t oldSize = 0;
  if (!old.Size(oldSize)) return false;
  if (oldSize <= kPictureFileSize) return true;
  std::vector<uint8_t> tail(static_cast<size_t>(oldSize - kPictureFileSize));
  if (!old.Seek(kPictureFileSize) || !old.Read(tail)) return false;
  contents.insert(contents.end(), tail.begin(), tail.end());
  return true;
}

}  // namespace

std::string PictureBitmapName(const std::string& pictureName) {
  std::string name = pictureName.substr(0, kNameLimit);
  if (name.size() >= 3) name.replace(name.size() - 3, 3, "bmp");
  return name;
}

bool SavePictureBitmap(const Picture& picture) {
  if (picture.ErrorCode() != 0 || !picture.Loaded()) return false;
  GamePalette palette{};
  const auto source = picture.Palette();
  std::copy(source.begin(), source.end(), palette.begin());
  const std::string name = ExportImageName(PictureBitmapName(picture.name));
  bool written = false;
  if (!TryAllocate([&] {
        written = WriteIndexedImageFile(name, kFrameWidth, kFrameHeight,
                                        picture.Pixels(), kFrameWidth,
                                        PaletteToBmpColours(palette, 256));
      }) ||
      !written)
    return false;
  NoteOwnFileWritten(name);
  ShowMessage(Format("Saved %s OK", name.c_str()), kMessageMs, kCentredMessage);
  return true;
}

namespace {

// An import waiting for its question's answer.
struct PendingImport {
  std::string picture;
  std::vector<uint8_t> block;
};
PendingImport g_pending;

// The pixels whose colour differs between the picture and a new block, in
// the 6-bit form both are stored in.
int PixelsChangingColour(const Picture& picture,
                         std::span<const uint8_t> block) {
  const auto pixels = picture.Pixels();
  const auto palette = picture.Palette();
  const uint8_t* newPalette = block.data() + kPicturePixelBytes;
  int changed = 0;
  for (size_t i = 0; i < kPicturePixelBytes; ++i) {
    const size_t before = 3 * size_t{pixels[i]}, after = 3 * size_t{block[i]};
    for (size_t c = 0; c < 3; ++c) {
      if ((palette[before + c] >> 2) != newPalette[after + c]) {
        ++changed;
        break;
      }
    }
  }
  return changed;
}

// Whether the new palette differs from the picture's at an entry the new
// pixels use: only then can the import change what the picture looks like
// beyond the pixels edited.
bool ChangesUsedColours(const Picture& picture,
                        std::span<const uint8_t> block) {
  bool used[256] = {};
  for (size_t i = 0; i < kPicturePixelBytes; ++i) used[block[i]] = true;
  const auto palette = picture.Palette();
  for (size_t e = 0; e < 256; ++e)
    if (used[e])
      for (size_t c = 0; c < 3; ++c)
        if ((palette[3 * e + c] >> 2) != block[kPicturePixelBytes + 3 * e + c])
          return true;
  return false;
}

// The picture's new block from its bitmap; false when the bitmap was
// refused (its message shown).
bool ReadPictureBitmap(const Picture& picture, const std::string& bitmapName,
                       std::vector<uint8_t>& block) {
  GameFile file = OpenGameFile(bitmapName, GF_READ | GF_SHARE_READ);
  if (!file.Valid()) {
    ShowImportMessage("%s not found.", bitmapName);
    return false;
  }
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadWholeBitmap(file, bytes, reason)) {
    ShowRefusal("Error reading bitmap data from %s.", bitmapName, reason);
    return false;
  }
  // The checks in the order they always came: format, colour table,
  // size, pixels.
  const BmpInfo info = ReadImageInfo(bytes);
  if (info.fault == BmpFault::kNotBitmap ||
      info.fault == BmpFault::kUnsupported) {
    ShowRefusal("%s has invalid bitmap format.", bitmapName, info.reason);
    return false;
  }
  if (info.fault == BmpFault::kColourTable) {
    ShowRefusal("Error loading color table from %s.", bitmapName, info.reason);
    return false;
  }
  if (info.width != kFrameWidth || info.height != kFrameHeight) {
    ShowRefusal("%s has invalid dimensions.", bitmapName,
                "a picture bitmap is 320x200");
    return false;
  }
  DecodedBmp bmp;
  if (!TryAllocate([&] {
        block.resize(kPictureFileSize);
        bmp = DecodeImage(bytes);
      })) {
    ShowImportMessage("Not enough memory to load %s.", bitmapName);
    return false;
  }
  if (!bmp.ok()) {
    ShowRefusal("Error reading bitmap data from %s.", bitmapName, bmp.reason);
    return false;
  }
  // An indexed file brings its palette; one of colours only is taken in
  // the picture's own, and only when every colour is in it.
  std::vector<Rgb> colours = bmp.colours;
  std::vector<uint8_t> indices;
  if (bmp.indexed()) {
    indices = std::move(bmp.indices);
  } else if (bmp.HasAlphaClear()) {
    ShowRefusal("%s has invalid bitmap format.", bitmapName,
                "transparent pixels:\na picture has none");
    return false;
  } else {
    colours = ExportColours(picture);
    ColourMapping mapped = MapToExportColours(bmp, colours, picture.Pixels());
    if (!mapped.ok) {
      ShowRefusal("%s has invalid bitmap format.", bitmapName,
                  "colours not in the picture palette:\n"
                  "save it with its palette");
      return false;
    }
    indices = std::move(mapped.indices);
  }
  std::copy(indices.begin(), indices.end(), block.begin());
  colours.resize(256);  // entries a short table leaves out are black
  for (size_t i = 0; i < 256; ++i) {
    uint8_t* entry = block.data() + kPicturePixelBytes + 3 * i;
    entry[0] = static_cast<uint8_t>(colours[i].r >> 2);
    entry[1] = static_cast<uint8_t>(colours[i].g >> 2);
    entry[2] = static_cast<uint8_t>(colours[i].b >> 2);
  }
  return true;
}

// The new block becomes the picture and its ".256" file.
void CommitPictureImport(Picture& picture, std::vector<uint8_t> block) {
  std::vector<uint8_t> previous =
      std::exchange(picture.block, std::move(block));
  const bool previousPaletteInBlock =
      std::exchange(picture.paletteInBlock, true);

  GameFile old = OpenGameFile(picture.name, GF_WRITE | GF_SHARE_READ);
  if (!old.Valid()) {
    ShowImportMessage("Could not open %s for writing.", picture.name);
    // The file is unchanged, so memory goes back to what it holds.
    picture.block = std::move(previous);
    picture.paletteInBlock = previousPaletteInBlock;
    ReloadAfterImport();
    return;
  }
  std::vector<uint8_t> contents;
  const bool built = BuildNewPictureFile(picture, old, contents);
  old.Close();
  // Written beside the old file and renamed over it, so that a failed write
  // leaves the old file whole.
  const PendingWrite write{picture.name, contents};
  std::string failedName, reason;
  if (!built)
    ShowImportMessage("Error writing data to %s", picture.name);
  else if (!CommitFiles(std::span(&write, 1), failedName, &reason))
    ShowRefusal("Error writing data to %s", picture.name, reason);
  picture.flags = kPictureLoaded;
  ReloadAfterImport();
}

void CommitPendingImport() {
  PendingImport pending = std::exchange(g_pending, PendingImport{});
  Picture* picture = CurrentPicture();
  if (picture && picture->name == pending.picture)
    CommitPictureImport(*picture, std::move(pending.block));
}

}  // namespace

void ReplacePictureFromBitmap() {
  Picture* picture = CurrentPicture();
  if (!picture) return;
  const std::string bitmapName =
      ImportImageName(PictureBitmapName(picture->name));
  std::vector<uint8_t> block;
  if (!ReadPictureBitmap(*picture, bitmapName, block)) return;
  // A palette saved over by the paint program recolours pixels nobody
  // edited, and the file is written at once: that is asked first.
  if (picture->Loaded() && ChangesUsedColours(*picture, block)) {
    const int changed = PixelsChangingColour(*picture, block);
    g_pending = {picture->name, std::move(block)};
    AskYesNo(Format("%s changes the colours\nof %d pixels. Replace",
                    bitmapName.c_str(), changed)
                 .c_str(),
             CommitPendingImport);
    return;
  }
  CommitPictureImport(*picture, std::move(block));
}

}  // namespace vokra
