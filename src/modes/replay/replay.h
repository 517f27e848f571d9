// REPLAY MODE: the recording menus and notices, the recording files, the
// recoloured team sprites and the playback. The pieces meet here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/mode.h"
#include "formats/recording_format.h"
#include "formats/sprite_record.h"

namespace vokra {

inline constexpr int kReplayModeIndex = 4;  // F9

EditorMode ReplayModeRecord();

// --- menus and notices ----------------------------------------------------

// Queues a notice for the current mode; REPLAY MODE shows it in a WARNING
// box until Enter.
void PostNotice(const std::string& text);
// The menu's blink timer (timer 3), stopped while a recording plays.
void StartMenuBlink();
void StopMenuBlink();
// REPLAY MODE's draw while no recording plays.
uint8_t* DrawReplayMenu(uint8_t* frame, int pitch);

// --- recording files ------------------------------------------------------

// The action of the two file menus: loads NAME.HIL or NAME.RPL and starts
// its playback; every failure is posted as a notice.
void LoadRecording(const std::string& name, RecordingKind kind);
bool RecordingLoaded();
// Frees a loaded recording's data (leaving the mode, stopping playback).
void ReleaseRecording();

// --- team sprites -----------------------------------------------------------

inline constexpr int kRecordingSpriteSlots = 838;
inline constexpr int kFirstRecordingSprite = 341;
inline constexpr int kLastRecordingSprite = 1178;
// Made once at REPLAY MODE's init when recording files exist.
void AllocateRecordingSprites();

}  // namespace vokra
