// The ".256" pictures: a 320x200 image and its palette each, listed once at
// start-up and kept in a ring sorted by name. PICTURE MODE shows and edits
// them; REPLAY MODE draws its menus over the required ones.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/frame.h"
#include "formats/picture_format.h"

namespace vokra {

// The codes of a failed load, kept in bits 1..3 of Picture::flags.
inline constexpr uint8_t PE_OPEN = 2;
inline constexpr uint8_t PE_READ = 4;
inline constexpr uint8_t PE_MEMORY = 6;
inline constexpr uint8_t PE_SIZE = 8;

inline constexpr uint8_t kPictureLoaded = 0x01;
inline constexpr uint8_t kPictureErrorMask = 0x0E;

inline constexpr int8_t kNoGammaApplied = 31;
inline constexpr int8_t kMaxPictureGamma = 30;
inline constexpr int8_t kMinPictureGamma = -15;

struct Picture {
  std::string name;  // as the directory listing gave it
  // The file's 64768 bytes once read, the palette in 8-bit form; empty
  // until the first successful load.
  std::vector<uint8_t> block;
  // Whether the palette is the block's; otherwise it is StandardPalette.
  bool paletteInBlock = false;
  uint8_t flags = 0;
  int16_t textColour = -1;        // label colour, chosen at the first load
  size_t next = 0, previous = 0;  // ring links (indices into the list)

  bool Loaded() const { return (flags & kPictureLoaded) != 0; }
  uint8_t ErrorCode() const { return flags & kPictureErrorMask; }
  // The 64000 pixels; black when the picture has none.
  std::span<const uint8_t> Pixels() const;
  // 768 bytes of red, green, blue.
  std::span<const uint8_t> Palette() const;
  std::span<uint8_t> MutablePalette();
};

// Everything the pictures keep for the whole run.
struct PictureState {
  std::vector<Picture> list;  // in listing order; the ring gives name order
  size_t current = 0;         // head of the ring
  // Indices of the required pictures' records once loaded, kNone before.
  static constexpr size_t kNone = static_cast<size_t>(-1);
  std::array<size_t, 3> required{kNone, kNone, kNone};
  GamePalette workPalette{};  // the palette actually shown
  int8_t gamma = 0;
  int8_t appliedGamma = kNoGammaApplied;
  bool framePaletteCurrent = false;
};

PictureState& Pictures();
void ResetPictureState();

// The three pictures every start-up needs, in table order.
inline constexpr std::array<const char*, 3> kRequiredPictureNames = {
    "stad.256", "vokratitle.256", "fill.256"};
bool IsRequiredPictureName(const std::string& name);

// The start-up scan: lists "*.256", loads the required pictures and sorts
// the ring. 0 (with its reasons reported) when a required one is missing or
// broken.
bool InitPictures();
void LoadPicture(Picture& picture);
void ApplyPictureGamma();
// Frees the blocks of all but the required pictures.
void ReleasePictures();
// The picture shown now, or nullptr when there are none.
Picture* CurrentPicture();
// REPLAY MODE's backgrounds; nullptr before a successful start-up.
const Picture* TitlePicture();
const Picture* FillPicture();

// The message the error screen shows for a load error code.
const char* PictureErrorText(uint8_t code);

// The ring in name order (ignoring case) of names in listing order:
// next[i] and previous[i] for each index, and the head.
struct PictureRing {
  std::vector<size_t> next, previous;
  size_t head = 0;
};
PictureRing SortedRing(std::span<const std::string> names);

}  // namespace vokra
