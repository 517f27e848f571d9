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
#include "core/game_text.h"
#include "core/messages.h"
#include "core/pictures.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"
#include "modes/picture/picture_mode.h"

namespace vokra {

using namespace win;

namespace {

constexpr int kImportMessagePlacement =
    TEXT_BACKGROUND | TEXT_VCENTRE | TEXT_HCENTRE;
constexpr size_t kNameLimit = 259;

void ShowImportMessage(const char* pattern, const std::string& name) {
  ShowMessage(Format(pattern, name.c_str()), 1000, kImportMessagePlacement);
}

// A refused bitmap: the message, and under it why.
void ShowRefusal(const char* pattern, const std::string& name,
                 const std::string& reason) {
  ShowMessage(Format(pattern, name.c_str()) + "\n" + reason, 1000,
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
// read.
bool BuildNewPictureFile(const Picture& picture, GameFile& old,
                         std::vector<uint8_t>& contents) {
  contents = picture.block;
  const uint64_t oldSize = old.Size();
  if (oldSize <= kPictureFileSize) return true;
  std::vector<uint8_t> tail(static_cast<size_t>(oldSize - kPictureFileSize));
  if (!old.Seek(kPictureFileSize) ||
      old.Read(tail) != static_cast<int64_t>(tail.size()))
    return false;
  contents.insert(contents.end(), tail.begin(), tail.end());
  return true;
}

}  // namespace

std::string PictureBitmapName(const std::string& pictureName) {
  std::string name = pictureName.substr(0, kNameLimit);
  if (name.size() >= 3) name.replace(name.size() - 3, 3, "bmp");
  return name;
}

int SavePictureBitmap(const Picture& picture) {
  if (picture.ErrorCode() != 0 || !picture.Loaded()) return 0;
  GamePalette palette{};
  const auto source = picture.Palette();
  std::copy(source.begin(), source.end(), palette.begin());
  const std::string name = PictureBitmapName(picture.name);
  bool written = false;
  if (!TryAllocate([&] {
        written =
            WriteBmpFile(name, kFrameWidth, kFrameHeight, picture.Pixels(),
                         kFrameWidth, PaletteToBmpColours(palette, 256));
      }) ||
      !written)
    return 0;
  ShowMessage(Format("Saved %s OK", name.c_str()), 1000,
              TEXT_HCENTRE | TEXT_VCENTRE);
  return 1;
}

void ReplacePictureFromBitmap() {
  Picture* picture = CurrentPicture();
  if (!picture) return;
  const std::string bitmapName = PictureBitmapName(picture->name);

  std::vector<uint8_t> block;
  {
    GameFile file = OpenGameFile(bitmapName, GF_READ | GF_SHARE_READ);
    if (!file.Valid()) return ShowImportMessage("%s not found.", bitmapName);
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadWholeBitmap(file, bytes, reason))
      return ShowRefusal("Error reading bitmap data from %s.", bitmapName,
                         reason);
    // The checks in the order they always came: format, colour table,
    // size, pixels.
    const BmpInfo info = ReadBmpInfo(bytes);
    if (info.fault == BmpFault::kNotBitmap ||
        info.fault == BmpFault::kUnsupported)
      return ShowRefusal("%s has invalid bitmap format.", bitmapName,
                         info.reason);
    if (info.fault == BmpFault::kColourTable)
      return ShowRefusal("Error loading color table from %s.", bitmapName,
                         info.reason);
    if (info.width != kFrameWidth || info.height != kFrameHeight)
      return ShowRefusal("%s has invalid dimensions.", bitmapName,
                         "a picture bitmap is 320x200");
    if (!TryAllocate([&] { block.resize(kPictureFileSize); }))
      return ShowImportMessage("Not enough memory to load %s.", bitmapName);
    DecodedBmp bmp;
    if (!TryAllocate([&] { bmp = DecodeBmp(bytes); }))
      return ShowImportMessage("Not enough memory to load %s.", bitmapName);
    if (!bmp.ok())
      return ShowRefusal("Error reading bitmap data from %s.", bitmapName,
                         bmp.reason);
    // An indexed file brings its palette; one of colours only is taken in
    // the picture's own, and only when every colour is in it.
    std::vector<Rgb> colours = bmp.colours;
    std::vector<uint8_t> indices;
    if (bmp.indexed()) {
      indices = std::move(bmp.indices);
    } else {
      colours = ExportColours(*picture);
      ColourMapping mapped =
          MapToExportColours(bmp, colours, picture->Pixels());
      if (!mapped.ok)
        return ShowRefusal("%s has invalid bitmap format.", bitmapName,
                           "colours not in the picture palette:\n"
                           "save it with its palette");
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
  }
  std::vector<uint8_t> previous =
      std::exchange(picture->block, std::move(block));
  const bool previousPaletteInBlock =
      std::exchange(picture->paletteInBlock, true);

  GameFile old = OpenGameFile(picture->name, GF_WRITE | GF_SHARE_READ);
  if (!old.Valid()) {
    ShowImportMessage("Could not open %s for writing.", picture->name);
    // The file is unchanged, so memory goes back to what it holds.
    picture->block = std::move(previous);
    picture->paletteInBlock = previousPaletteInBlock;
    ReloadAfterImport();
    return;
  }
  std::vector<uint8_t> contents;
  const bool built = BuildNewPictureFile(*picture, old, contents);
  old.Close();
  // Written beside the old file and renamed over it, so that a failed write
  // leaves the old file whole.
  const PendingWrite write{picture->name, contents};
  std::string failedName;
  if (!built || !CommitFiles(std::span(&write, 1), failedName))
    ShowImportMessage("Error writing data to %s", picture->name);
  picture->flags = kPictureLoaded;
  ReloadAfterImport();
}

}  // namespace vokra
