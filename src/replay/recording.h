// The loaded recording: its data area in memory, the position of the next
// frame, and the reading of the stream frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "replay/recording_format.h"
#include "replay/replay.h"
#include "shell/files.h"

namespace vokra {

// Where the next word is read. The clip index counts in 8 bits, as the
// game's does.
struct StreamPosition {
  size_t word = 0;
  uint8_t clip = 0;

  bool operator==(const StreamPosition&) const = default;
};

// One frame of the stream. Its sprite words are the words
// spritesBegin..spritesEnd-1 of the data, in drawing order.
struct StreamFrame {
  bool hasStart = false;  // false: no frame start before the end of the data
  CameraPosition camera;
  bool hasScore = false;  // false only when the data ends right after the start
  RecordedScore score;
  size_t spritesBegin = 0;
  size_t spritesEnd = 0;
  bool over = false;  // no frame follows this one
};

size_t StreamWordCount(std::span<const uint8_t> data);

// Reads the frame at pos and moves pos to where the next one is read: past
// this frame, or to the first frame of the next clip when this one closes a
// highlight clip. When over is set, pos is at the end of the data. Never
// reads past the data.
StreamFrame ReadStreamFrame(std::span<const uint8_t> data, RecordingKind kind,
                            StreamPosition& pos);

struct RecordingState {
  bool loaded = false;
  std::vector<uint8_t> data;  // the data area, header not included
  StreamPosition cursor;
  RecordingKind kind = RecordingKind::Highlight;
  uint8_t pitchNumber = 0;
};

RecordingState& Recording();
void ResetRecordingState();

// NAME.HIL or NAME.RPL, whatever the length of the entry text.
std::string RecordingFileName(const std::string& entry, RecordingKind kind);
// LoadRecording on a file that is already open: every check, the data read,
// and the start of the playback. name is the name the notices give.
void LoadRecordingFrom(GameFile file, const std::string& name,
                       RecordingKind kind);

}  // namespace vokra
