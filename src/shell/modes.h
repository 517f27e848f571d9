// The mode table: six records in a fixed order, F5 to F10.
#pragma once

#include <array>

#include "shell/app.h"

namespace vokra {

inline constexpr int kSpriteModeIndex = 0;
inline constexpr int kPictureModeIndex = 1;
inline constexpr int kPitchModeIndex = 2;
inline constexpr int kPatternModeIndex = 3;
inline constexpr int kReplayModeIndex = 4;
inline constexpr int kTestModeIndex = 5;

std::array<EditorMode, kModeCount> BuildModeTable();

// Harmless defaults for operations a mode does not need.
int NoInit();
void NoEnter(int previousMode);
void NoLeave(int nextMode);
int NoKey(uint32_t vk, uint32_t keyData);

// Each subsystem's record.
EditorMode SpriteModeRecord();
EditorMode PictureModeRecord();
EditorMode PitchModeRecord();
EditorMode PatternModeRecord();
EditorMode ReplayModeRecord();
EditorMode TestModeRecord();

}  // namespace vokra
