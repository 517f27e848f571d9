// Timed playback of a loaded recording: REPLAY MODE's draw and keys while
// it plays, paced by the frame clock.
#pragma once

#include <cstdint>

#include "formats/recording_format.h"

namespace vokra {

inline constexpr uint8_t kPlaybackPaused = 0x01;
inline constexpr uint8_t kPlaybackShowRate = 0x02;
inline constexpr uint8_t kPlaybackStep = 0x04;
inline constexpr uint8_t kPlaybackReplay = 0x08;

// The frame-rate display samples the drawn frames over at least this long.
inline constexpr uint32_t kRateSampleMs = 400;

struct PlaybackState {
  uint8_t flags = 0;
  uint8_t framesSinceSample = 0;
  uint32_t lastSample = 0;  // tick count
  uint8_t displayedRate = 0;
  bool teamSpritesLoaded = false;
  // Where the frame on screen starts in the stream, so that a paused
  // playback draws that frame again when the window must be repainted.
  bool frameShown = false;
  StreamPosition shownAt;
};

PlaybackState& Playback();
// The loaded recording, its team sprites and the playback, as at program
// start.
void ResetPlaybackState();

// Called once the recording's data is in memory.
void StartPlayback(const RecordingHeader& header);
void PlaybackTick();
uint8_t* DrawPlaybackFrame(uint8_t* frame, int pitch);
// Takes every key while a recording plays.
bool PlaybackKey(uint32_t vk, uint32_t keyData);
void StopPlayback();

}  // namespace vokra
