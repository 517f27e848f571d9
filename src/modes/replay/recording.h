// The loaded recording: its data area in memory, the position of the next
// frame, and the reading of the stream frame by frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "formats/recording_format.h"
#include "modes/replay/replay.h"

namespace vokra {

struct RecordingState {
  bool loaded = false;
  std::vector<uint8_t> data;  // the data area, header not included
  StreamPosition cursor;
  RecordingKind kind = RecordingKind::Highlight;
  uint8_t pitchNumber = 0;
};

RecordingState& Recording();
void ResetRecordingState();

// What is loaded now, as a copy: nothing of it when no recording is.
struct RecordingSummary {
  bool loaded = false;
  RecordingKind kind = RecordingKind::Highlight;
  uint8_t pitchNumber = 0;
  size_t dataBytes = 0;
  StreamPosition next;  // where the next frame is read
};
RecordingSummary LoadedRecording();

// NAME.HIL or NAME.RPL, whatever the length of the entry text.
std::string RecordingFileName(const std::string& entry, RecordingKind kind);
// LoadRecording on a file that is already open: every check, the data read,
// and the start of the playback. name is the name the notices give.
void LoadRecordingFrom(GameFile file, const std::string& name,
                       RecordingKind kind);

}  // namespace vokra
