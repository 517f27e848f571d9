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
#include "modes/picture/picture_mode.h"

namespace vokra {

using namespace win;

namespace {

constexpr int kImportMessagePlacement =
    TEXT_BACKGROUND | TEXT_VCENTRE | TEXT_HCENTRE;
constexpr size_t kColourTableBytes = 1024;
constexpr size_t kNameLimit = 259;

void ShowImportMessage(const char* pattern, const std::string& name) {
  ShowMessage(Format(pattern, name.c_str()), 1000, kImportMessagePlacement);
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
  std::array<uint8_t, kColourTableBytes> colours{};
  {
    GameFile file = OpenGameFile(bitmapName, GF_READ | GF_SHARE_READ);
    if (!file.Valid()) return ShowImportMessage("%s not found.", bitmapName);
    BitmapFileHeader fileHeader;
    BitmapInfoHeader info;
    if (!ReadBmpHeaders(file, fileHeader, info) ||
        fileHeader.bfType != kBmpType || info.biCompression != 0 ||
        info.biBitCount != 8 || (info.biClrUsed != 0 && info.biClrUsed != 256))
      return ShowImportMessage("%s has invalid bitmap format.", bitmapName);
    // Paint programs write info headers larger than 40 bytes; the colour
    // table follows whichever one the file has.
    if (!file.Seek(uint64_t{kBmpFileHeaderSize} + info.biSize) ||
        file.Read(colours) != static_cast<int64_t>(colours.size()))
      return ShowImportMessage("Error loading color table from %s.",
                               bitmapName);
    if (info.biWidth != kFrameWidth || info.biHeight != kFrameHeight)
      return ShowImportMessage("%s has invalid dimensions.", bitmapName);
    if (!TryAllocate([&] { block.resize(kPictureFileSize); }))
      return ShowImportMessage("Not enough memory to load %s.", bitmapName);
    std::vector<uint8_t> image;
    bool read = false;
    if (!TryAllocate([&] {
          read = file.Seek(fileHeader.bfOffBits) &&
                 ReadBmpRows(file, kFrameWidth, kFrameHeight, image);
        }))
      return ShowImportMessage("Not enough memory to load %s.", bitmapName);
    if (!read)
      return ShowImportMessage("Error reading bitmap data from %s.",
                               bitmapName);
    std::copy(image.begin(), image.end(), block.begin());
  }
  for (size_t i = 0; i < 256; ++i) {
    uint8_t* entry = block.data() + kPicturePixelBytes + 3 * i;
    entry[0] = static_cast<uint8_t>(colours[4 * i + 2] >> 2);
    entry[1] = static_cast<uint8_t>(colours[4 * i + 1] >> 2);
    entry[2] = static_cast<uint8_t>(colours[4 * i] >> 2);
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
