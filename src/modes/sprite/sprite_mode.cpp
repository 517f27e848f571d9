/*
 * Shows one sprite at a time and turns keys into changes of a small shared state: sprite number,
 * zoom, background and the information panel. SpriteModeKey changes that state or starts an
 * import, export, revert or team switch, and SpriteModeDraw builds the next frame from it. Keys
 * may leave the sprite number out of range, and the draw brings it back. Bulk work is posted as a
 * message and carried out later by SpriteModeMessage. SpriteModeRecord bundles these functions,
 * with the hooks for changed bitmap files, into the record that describes the mode.
 */
#include "modes/sprite/sprite_mode.h"

#include <cstring>

#include "base/copy_block.h"
#include "base/strings.h"
#include "core/display.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "core/sprite_draw.h"
#include "core/sprite_table.h"
#include "formats/bitplanes.h"
#include "modes/sprite/sprite_bitmaps.h"

namespace vokra {

using namespace win;

namespace {

SpriteModeState g_state;

// Describes the keys that SpriteModeKey handles; a key changed there needs its line changed here.
const char kSpriteHelp[] =
    "space/backspace\narrows right/left\t- next/previous sprite\ng\t\t\t\t\t- "
    "go directly to sprite\npage up/down\t\t- \r10 sprites "
    "forward/\nbackward\n0..9\t\t\t\t- \rchange background\ncolor\nhome/"
    "end\t\t\t- first/last sprite\n+/-\t\t\t\t- zoom/unzoom\nF2\t\t\t\t\t- "
    "\rsave current sprite to\nbitmap\nshift + F2\t\t\t- save all "
    "sprites\ninsert\t\t\t\t- \rreplace current sprite\n\rwith "
    "corresponding\nbitmap\nshift + insert\t\t- \rinsert all sprites "
    "in\ndirectory\ni\t\t\t\t\t- \rtoggle sprite\ninformation on/off\nctrl + "
    "r\t\t\t- revert to saved\nctrl + t\t\t\t- \rswitch between\nteam2.dat "
    "and team3.dat";

// Indexed by the digit key: 0 gives 3, the same background the mode starts with, and 3 gives 114.
// A new value here may also need a case in PitchPaletteBackground.
constexpr uint8_t kBackgrounds[10] = {3, 2, 1, 114, 66, 15, 10, 11, 50, 46};

bool IsPitchPaletteSprite(int n) {
  return n >= kFirstPitchPaletteSprite && n <= kLastPitchPaletteSprite;
}

void SpriteModeEnter(int) {
  SetPalette(&StandardPalette, &Shell().currentFrame, 1);
}

// Makes the same choice as SpriteModeDraw, so the two have to change together.
const GamePalette* SpriteModePalette() {
  return IsPitchPaletteSprite(g_state.currentSprite) ? &BasePitchPalette
                                                     : &StandardPalette;
}

// Takes the number typed after G. The cast makes a negative number fail the same test as one that
// is too large, and a refusal keeps the current sprite.
bool GoToSprite(int n) {
  if (static_cast<uint32_t>(n) > kSpriteCount - 1) {
    ShowMessage("Invalid sprite number", kMessageMs, kCentredMessage);
    return false;
  }
  g_state.currentSprite = static_cast<int16_t>(n);
  return true;
}

// Rebuilds the sprites from the file images kept in memory, without reading the disk. Replacing a
// sprite changes its record and not the image, which is why the image still has the old pixels.
void RevertToSaved() {
  auto& s = Sprites();
  for (int i = 0; i < kSpriteFileCount; ++i) {
    auto& f = s.files[i];
    // Unmodified files are skipped, as their records already hold converted pixels.
    if (!f.modified) continue;
    // The image was checked when it was read, so it parses again.
    ParseSpriteFile(i, false);
    // The parse brings back bitplanes, so the conversion has to follow it, once for each record.
    for (uint32_t n = 0; n < f.count; ++n)
      PlanarToChunky(&s.table[f.first + n]);
    // Replacements shifted the size by their difference in bytes; the image's own length undoes
    // that.
    f.size = static_cast<uint32_t>(f.image.size());
    f.modified = false;
  }
  RecomputeUnsaved();
}

// The sprite shown; none while a key has pushed the number past either end
// and the next draw has not wrapped it yet.
const SpriteRecord* CurrentRecord() {
  const int n = g_state.currentSprite;
  return n >= 0 && n < kSpriteCount ? &Sprites().table[n] : nullptr;
}

// Does no range check: page up on sprite 5 leaves -5, and the next draw then shows the last
// sprite. Code that runs between key and draw must expect such a number.
void Step(int delta) {
  g_state.currentSprite = static_cast<int16_t>(g_state.currentSprite + delta);
}

}  // namespace

SpriteModeState& SpriteMode() { return g_state; }
void ResetSpriteModeState() { g_state = SpriteModeState{}; }

// Call this after clearing a modified flag. It can clear AF_UNSAVED as well as set it, and pitch
// edits count as much as sprite files.
void RecomputeUnsaved() {
  auto& flags = Shell().appFlags;
  if (SpriteFilesModified() || Pitches().patternsModified ||
      Pitches().layoutsModified)
    flags |= AF_UNSAVED;
  else
    flags &= ~AF_UNSAVED;
}

// The key must be 0..9, as the table is indexed without a check; SpriteModeKey makes sure of that.
uint8_t BackgroundOfKey(int key) { return kBackgrounds[key]; }

// Five of the key backgrounds have another index in the pitch palette, for example 114 becomes
// 213. The others, such as 3, are returned unchanged.
uint8_t PitchPaletteBackground(uint8_t background) {
  switch (background) {
    case 1:
      return 254;
    case 46:
      return 71;
    case 50:
      return 73;
    case 66:
      return 194;
    case 114:
      return 213;
    default:
      return background;
  }
}

// Returns true for a key it has dealt with, and false for an unknown key or for R and T without
// ctrl.
bool SpriteModeKey(uint32_t vk, uint32_t) {
  const bool shift = KeyHeld(VK_SHIFT);
  const bool ctrl = KeyHeld(VK_CONTROL);
  switch (vk) {
    case VK_BACK:
    case VK_LEFT:
      Step(-1);
      return true;
    case VK_SPACE:
    case VK_RIGHT:
      Step(1);
      return true;
    case VK_PRIOR:
      Step(-10);
      return true;
    case VK_NEXT:
      Step(10);
      return true;
    case VK_END:
      g_state.currentSprite = kSpriteCount - 1;
      return true;
    case VK_HOME:
      g_state.currentSprite = 0;
      return true;
    case 'G':
      AskNumber("Show sprite number: ", 4, GoToSprite);
      return true;
    case 'I':
      g_state.infoShown = !g_state.infoShown;
      return true;
    case 'R':
      if (!ctrl) return false;
      AskYesNo("Revert to saved", RevertToSaved);
      return true;
    case 'T':
      if (!ctrl) return false;
      // The switch replaces the team sprites in memory, so their edits would be lost. Changes in
      // other files are not touched and raise no question.
      if (Sprites().files[kTeamFileEntry].modified)
        AskYesNo("Discard changes", SwitchTeamFile);
      else
        SwitchTeamFile();
      return true;
    case VK_INSERT:
      if (shift) {
        // The text stays up until the batch shows its closing message.
        ShowMessage("Please wait... Inserting all sprites", kUntilReplaced,
                    kCentredMessage);
        RequestRedraw();
        PostAppMessage(MSG_INSERT_ALL_SPRITES, 0, 0);
      } else {
        // The import shows its own messages, so the result is not needed here; a number that is
        // still out of range is refused without one.
        ImportSpriteBitmap(g_state.currentSprite, false);
      }
      return true;
    case VK_F2:
      if (shift) {
        ShowMessage("Please wait... Saving all sprites", kUntilReplaced,
                    kCentredMessage);
        RequestRedraw();
        PostAppMessage(MSG_SAVE_ALL_SPRITES, 0, 0);
      } else if (!ExportSpriteBitmap(g_state.currentSprite, g_state.background,
                                     CurrentRecord(), false)) {
        ShowMessage("Save failed", kMessageMs, kCentredMessage);
      }
      return true;
    case VK_ADD:
      // Zoom stays within 1..10.
      if (g_state.zoom < 10) ++g_state.zoom;
      return true;
    case VK_SUBTRACT:
      if (g_state.zoom > 1) --g_state.zoom;
      return true;
    default:
      break;
  }
  if (vk >= '0' && vk <= '9') {
    g_state.background = BackgroundOfKey(static_cast<int>(vk - '0'));
    return true;
  }
  return false;
}

uint8_t* SpriteModeDraw(uint8_t* frame, int pitch) {
  auto& st = g_state;
  // Wrapping comes first because the table is indexed below. Any overshoot lands exactly on the
  // first or last sprite, with no remainder carried over.
  if (st.currentSprite > kSpriteCount - 1) st.currentSprite = 0;
  if (st.currentSprite < 0) st.currentSprite = kSpriteCount - 1;
  const bool pitchColours = IsPitchPaletteSprite(st.currentSprite);
  uint8_t bg = st.background;
  if (pitchColours) {
    // The palette is set before anything is drawn: SetPalette gets the address of frame and may
    // point it at another buffer, and that is the one filled and returned.
    SetPalette(&BasePitchPalette, &frame, 0);
    bg = PitchPaletteBackground(bg);
  } else {
    SetPalette(&StandardPalette, &frame, 0);
  }
  FillRows(frame, pitch, kFrameWidth, kFrameHeight, bg);
  const SpriteRecord& sprite = Sprites().table[st.currentSprite];
  // A sprite larger than the frame gives a negative origin, which is why the recolouring below
  // tests each row and column.
  const int x0 = (kFrameWidth - sprite.width) / 2;
  const int y0 = (kFrameHeight - sprite.height) / 2;
  DrawSprite(x0, y0, frame, &sprite, pitch, -1);
  if (pitchColours) {
    // Show the sprite's colours 1..15 as the pitch palette's 0x71..0x7F.
    const int rowBytes = sprite.units * 8;
    for (int sy = 0; sy < sprite.height; ++sy) {
      const int fy = y0 + sy;
      if (fy < 0 || fy >= kFrameHeight) continue;
      for (int sx = 0; sx < sprite.width; ++sx) {
        const int fx = x0 + sx;
        if (fx < 0 || fx >= kFrameWidth) continue;
        const uint8_t byte =
            sprite.pixels[static_cast<size_t>(sy * rowBytes + sx / 2)];
        const uint8_t v = (sx & 1) ? (byte & 0x0F) : (byte >> 4);
        // DrawSprite has already put the value there, so 5 becomes 0x75. Transparent pixels are
        // skipped, or the background would be recoloured too.
        if (v) frame[static_cast<ptrdiff_t>(fy) * pitch + fx] |= 0x70;
      }
    }
  }
  // Magnified before the number and the information are drawn, so that the text keeps its size at
  // any zoom.
  MagnifyFrame(frame, st.zoom, pitch);
  DrawNumber(st.currentSprite, 0, 0, frame, pitch, true);
  if (st.infoShown) {
    const std::string info = Format(
        "Sprite information:\n-----------------\nDat file: %s\nOrdinal: "
        "%d\nWidth: %d\nHeight: %d\nCenter x: %d\nCenter y: %d\nField 20: "
        "0x%02x",
        Sprites().files[sprite.fileIndex].name.c_str(), sprite.ordinal,
        sprite.width, sprite.height, sprite.centreX, sprite.centreY,
        sprite.headerByte20);
    DrawGameText(info.c_str(), 0, 0, frame, pitch, true, -1,
                 TEXT_RIGHT | TEXT_TOP);
  }
  return frame;
}

namespace {

// The bulk exports and imports run after the "Please wait..." frame is
// shown.
void SpriteModeMessage(uint32_t msg, uintptr_t, intptr_t) {
  if (msg == MSG_SAVE_ALL_SPRITES) ExportAllSpriteBitmaps();
  if (msg == MSG_INSERT_ALL_SPRITES) ImportAllSpriteBitmaps();
}

bool OwnsSpriteBitmap(const std::string& name) {
  return SpriteOfBitmapName(name) >= 0;
}

// A bitmap a paint program saved: the sprite is shown, as G would show it,
// and replaced as Insert would replace it, from the file that changed.
void ImportChangedSpriteBitmap(const std::string& name) {
  const int n = SpriteOfBitmapName(name);
  if (n < 0) return;
  // Set before the import, so the sprite stays selected even when its bitmap is refused and the
  // message refers to what is on screen.
  g_state.currentSprite = static_cast<int16_t>(n);
  ImportSpriteBitmapFile(n, name, "Imported " + name, false);
}

}  // namespace

EditorMode SpriteModeRecord() {
  // These values are matched to the fields by position, so their order must follow EditorMode; the
  // optional hooks below are set by name.
  EditorMode mode{LoadSpriteFiles,
                  SpriteModeEnter,
                  NoLeave,
                  SpriteModeKey,
                  SpriteModeDraw,
                  SpriteModePalette,
                  kSpriteHelp,
                  "SPRITE MODE",
                  0x74,
                  0};
  mode.reset = ResetSpriteModeState;
  mode.message = SpriteModeMessage;
  mode.ownsFile = OwnsSpriteBitmap;
  mode.importFile = ImportChangedSpriteBitmap;
  return mode;
}

}  // namespace vokra
