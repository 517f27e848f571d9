// PATTERN MODE: one pattern of one pitch at a time, in the colours of the
// current pitch type; deleting and renumbering patterns, and exchanging a
// single pattern with a 16 x 16 bitmap.
#pragma once

#include <cstdint>
#include <string>

#include "core/mode.h"

namespace vokra {

inline constexpr int kPatternModeIndex = 3;  // F8

struct PatternModeState {
  int8_t pitchIndex = 0;
  int16_t patternNumber = 0;
  uint8_t zoom = 1;
};

PatternModeState& PatternMode();
void ResetPatternModeState();

// Brings pitchIndex into 0..5 and patternNumber into the patterns of that
// pitch (0 when it has none). The pattern count can change in other modes,
// so every operation calls this before it uses the state.
void LimitPatternModeState();

bool PatternModeKey(uint32_t vk, uint32_t keyData);
uint8_t* PatternModeDraw(uint8_t* frame, int pitch);

// The yes-action of "Delete pattern": removes the current pattern and
// re-points the layout. The only pattern of a pitch is never deleted.
void DeletePattern();
// The current pattern exchanges its pixels with pattern value, which then
// becomes current. False when value is not a pattern of the pitch.
bool SwapPatterns(int value);
bool GoToPattern(int value);

// "pt1-0.bmp" for pitch index 0, pattern 0.
std::string PatternBitmapName(int pitchIndex, int patternNumber);
// Reports its outcome as a status message.
void ImportPatternBitmap(int pitchIndex, int patternNumber);
// The pattern from the bitmap NAME, by Insert's rules and with its
// refusals; done is the message of a replacement.
void ImportPatternBitmapFile(int pitchIndex, int patternNumber,
                             const std::string& name, const std::string& done);
// The pitch and pattern a bitmap's name is for (ptP-N.bmp or .png, any
// case, N a pattern of pitch P now); false for any other name.
bool PatternOfBitmapName(const std::string& name, int& pitchIndex,
                         int& patternNumber);
// True on success (with its message), false on failure (the caller
// reports it).
bool ExportPatternBitmap(int pitchIndex, int patternNumber);

EditorMode PatternModeRecord();

}  // namespace vokra
