// The six pitches: their layouts and pattern blocks, the pitch types that
// recolour nine palette entries, the view drawing shared by PITCH MODE, the
// playback and TEST MODE, and the saving of changed pitches.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "core/commit_files.h"
#include "core/frame.h"
#include "formats/pitch_format.h"

namespace vokra {

inline constexpr int kMaxViewX = kPitchImageWidth - kFrameWidth;    // 352
inline constexpr int kMaxViewY = kPitchImageHeight - kFrameHeight;  // 648

// The view cache: 21 x 14 tiles around the view.
inline constexpr int kCacheWidth = 336;
inline constexpr int kCacheHeight = 224;

struct PitchViewCache {
  std::vector<uint8_t> pixels =
      std::vector<uint8_t>(kCacheWidth * kCacheHeight, 0);
  bool valid = false;
  int pitchIndex = 0;
  uint32_t key = 0;
  bool grid = false;
  bool numbers = false;
  int rebuilds = 0;  // how often it was built, for the tests
};

struct PitchState {
  std::array<PitchSet, kPitchCount> pitches;
  GamePalette palette = BasePitchPalette;  // PitchPalette
  int8_t currentPitchType = 0;
  bool patternsModified = false;
  bool layoutsModified = false;
  PitchViewCache cache;
  // PITCH MODE's edit cursor, drawn over the cached view when the grid is
  // on.
  int16_t cursorX = 0, cursorY = 0;
  uint8_t cursorPhase = 0;
  // The layout files' bytes while a save is written.
  std::array<std::vector<uint8_t>, kPitchCount> layoutBytes;
};

PitchState& Pitches();
void ResetPitchState();

GamePalette& PitchPalette();
const GamePalette* PitchPaletteOp();

// Reads the six pitches once at start-up (the mode table runs it as
// PATTERN MODE's init): 1, or 0 with a reason given to ReportInitError.
bool LoadPitchFiles();
// The files of every modified pitch, for the safe save at exit (empty when
// nothing changed).
std::vector<PendingWrite> PitchFilesToSave();
// After those files were written.
void PitchFilesSaved();
// True when nothing needed saving or everything was written; false on a
// failure
// (nothing replaced).
bool SavePitchFiles();

// The pitch palette as a pitch type shows it (0 .. kPitchTypeCount - 1).
GamePalette PitchTypePalette(int type);
void ApplyPitchType(int type);
void RenderPitch(uint8_t* frame, uint32_t x, uint32_t y, int rowPitch,
                 int pitchIndex, bool showGrid, bool showNumbers);
void InvalidatePitchView();
void DrawPatternNumber(int number, int x, int y, uint8_t* image, int stride);
// The edit cursor, a 17x17 box two pixels thick with its top-left corner
// at x, y of the frame; cut at the frame's edges.
void DrawTileCursor(uint8_t* frame, int pitch, int x, int y, uint8_t colour);

// Marks a pitch as changed: its modified bit, the global flag given and
// AF_UNSAVED.
void MarkLayoutChanged(int pitchIndex);
void MarkPatternsChanged(int pitchIndex);

// A bitmap of exactly width x height in the pitch palette's colours, as a
// top-down image of its indices (current: what the item shows there now,
// which settles colours several entries share; may be empty). False with
// the reason (sizeReason for the wrong size) on anything else.
bool ReadPitchPaletteBitmap(GameFile& file, int width, int height,
                            const char* sizeReason,
                            std::span<const uint8_t> current,
                            std::vector<uint8_t>& image, std::string& reason);

// The whole 672 x 848 image of a pitch, top-down: of one that is loaded, or
// of any set of layout and patterns.
std::vector<uint8_t> PitchImage(int pitchIndex);
std::vector<uint8_t> PitchImage(const PitchSet& pitch);

}  // namespace vokra
