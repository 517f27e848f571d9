// PICTURE MODE: the ".256" pictures one at a time in name order, with the
// file name in the top left corner and a brightness setting that is kept
// from picture to picture.
#include "modes/picture/picture_mode.h"

#include <algorithm>
#include <cstring>

#include "base/copy_block.h"
#include "base/strings.h"
#include "core/display.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pictures.h"
#include "core/shell.h"

namespace vokra {

using namespace win;

namespace {

const char kPictureHelp[] =
    "space/backspace\narrows right/left\t- next/previous picture\n+/-\t\t\t\t- "
    "brighten/darken picture\nF2\t\t\t\t\t- save picture as bitmap\nF3\t\t\t\t"
    "\t- reload picture\nINSERT\t\t\t\t- \rreplace picture with\ncorresponding "
    "bitmap";

const GamePalette* PictureModePalette() { return &Pictures().workPalette; }

void ShowWorkPalette() {
  SetPalette(&Pictures().workPalette, &Shell().currentFrame, 1);
}

// The work palette rebuilt from the current picture at the kept brightness.
void RefreshWorkPalette() {
  auto& st = Pictures();
  if (const Picture* picture = CurrentPicture()) {
    const auto palette = picture->Palette();
    std::copy(palette.begin(), palette.end(), st.workPalette.begin());
  }
  st.appliedGamma = kNoGammaApplied;
  ApplyPictureGamma();
}

void Step(bool forward) {
  auto& st = Pictures();
  Picture* picture = CurrentPicture();
  if (!picture) return;
  st.framePaletteCurrent = false;
  st.current = forward ? picture->next : picture->previous;
  LoadPicture(*CurrentPicture());
  RefreshWorkPalette();
  ShowWorkPalette();
}

void ChangeBrightness(int delta) {
  auto& st = Pictures();
  st.gamma = static_cast<int8_t>(std::clamp(
      st.gamma + delta, int{kMinPictureGamma}, int{kMaxPictureGamma}));
  // At a limit the value did not change and the frame's colours still hold.
  st.framePaletteCurrent = st.gamma == st.appliedGamma;
  ApplyPictureGamma();
  ShowWorkPalette();
  ShowMessage(Format("GAMMA: %d", st.gamma), kMessageMs, TEXT_RIGHT | TEXT_TOP);
}

void Reload() {
  Picture* picture = CurrentPicture();
  if (!picture) return;
  picture->flags &= static_cast<uint8_t>(~kPictureLoaded);
  LoadPicture(*picture);
  ShowWorkPalette();
}

}  // namespace

void PictureModeEnter(int) {
  auto& st = Pictures();
  if (Picture* picture = CurrentPicture()) LoadPicture(*picture);
  RefreshWorkPalette();
  ShowWorkPalette();
  st.framePaletteCurrent = true;
}

bool PictureModeKey(uint32_t vk, uint32_t) {
  switch (vk) {
    case VK_SPACE:
    case VK_RIGHT:
      Step(true);
      return true;
    case VK_BACK:
    case VK_LEFT:
      Step(false);
      return true;
    case VK_ADD:
      ChangeBrightness(1);
      return true;
    case VK_SUBTRACT:
      ChangeBrightness(-1);
      return true;
    case VK_F2:
      if (const Picture* picture = CurrentPicture();
          picture && picture->ErrorCode() == 0 && !SavePictureBitmap(*picture))
        ShowMessage("Save failed", kMessageMs, kCentredMessage);
      return true;
    case VK_F3:
      Reload();
      return true;
    case VK_INSERT:
      ReplacePictureFromBitmap();
      return true;
    default:
      return false;
  }
}

uint8_t* PictureModeDraw(uint8_t* frame, int pitch) {
  auto& st = Pictures();
  Picture* picture = CurrentPicture();
  if (!picture) return frame;
  const bool fullScreen = (Shell().appFlags & AF_FULLSCREEN) != 0;
  if (const uint8_t code = picture->ErrorCode()) {
    if (fullScreen) {
      FillRows(frame, pitch, kFrameWidth, kFrameHeight, 0);
    } else {
      frame = CreateFrameSurface(&StandardPalette);
      pitch = kFrameWidth;
      std::memset(frame, 0, kPicturePixelBytes);
    }
    DrawGameText(PictureErrorText(code), 0, 0, frame, pitch, true, -1,
                 TEXT_HCENTRE | TEXT_VCENTRE);
  } else {
    if (!fullScreen && !st.framePaletteCurrent) {
      frame = CreateFrameSurface(&st.workPalette);
      pitch = kFrameWidth;
      st.framePaletteCurrent = true;
    }
    if (!frame) return frame;
    const auto pixels = picture->Pixels();
    CopyRows(frame, pitch, pixels.data(), kFrameWidth, kFrameWidth,
             kFrameHeight);
    // Read the next picture now so that stepping on does not wait for it.
    LoadPicture(st.list[picture->next]);
  }
  DrawGameText(picture->name.c_str(), 0, 0, frame, pitch, true,
               picture->textColour, TEXT_LEFT | TEXT_TOP);
  return frame;
}

namespace {

// The help and message texts take the picture's label colour, so that they
// can be read on it.
int PictureTextColour() {
  const Picture* picture = CurrentPicture();
  return picture ? picture->textColour : -1;
}

// The window's new bitmap needs the picture's palette at the kept
// brightness.
void PictureDisplayChanged() {
  Pictures().appliedGamma = kNoGammaApplied;
  ApplyPictureGamma();
}

}  // namespace

EditorMode PictureModeRecord() {
  EditorMode mode{InitPictures,
                  PictureModeEnter,
                  NoLeave,
                  PictureModeKey,
                  PictureModeDraw,
                  PictureModePalette,
                  kPictureHelp,
                  "PICTURE MODE",
                  0x75,
                  0};
  mode.textColour = PictureTextColour;
  mode.displayChanged = PictureDisplayChanged;
  mode.release = ReleasePictures;
  return mode;
}

}  // namespace vokra
