#include "modes/replay/recording.h"

#include <array>

#include "base/strings.h"
#include "core/shell.h"
#include "modes/replay/playback.h"

namespace vokra {

namespace {

RecordingState g_recording;

}  // namespace

RecordingState& Recording() { return g_recording; }
void ResetRecordingState() { g_recording = RecordingState{}; }

RecordingSummary LoadedRecording() {
  const auto& r = g_recording;
  return {r.loaded, r.kind, r.pitchNumber, r.data.size(), r.cursor};
}

std::string RecordingFileName(const std::string& entry, RecordingKind kind) {
  return entry + (kind == RecordingKind::Highlight ? ".HIL" : ".RPL");
}

void LoadRecording(const std::string& entry, RecordingKind kind) {
  const std::string name = RecordingFileName(entry, kind);
  GameFile file = OpenGameFile(name, GF_READ | GF_SEQUENTIAL | GF_SHARE_READ);
  if (!file.Valid()) {
    PostNotice(Format("Can't open %s", name.c_str()));
    return;
  }
  LoadRecordingFrom(std::move(file), name, kind);
}

void LoadRecordingFrom(GameFile file, const std::string& name,
                       RecordingKind kind) {
  // A load replaces what plays: one that fails leaves nothing loaded, not
  // the recording before it going on from where it was.
  if (g_recording.loaded) StopPlayback();
  const bool highlight = kind == RecordingKind::Highlight;
  uint64_t size = 0;
  if (!file.Size(size)) {
    PostNotice("Error reading file");
    return;
  }
  // Unsigned 32-bit, as the game computes it: a file shorter than the
  // header wraps around and is refused by the header checks below.
  const uint32_t dataSize = static_cast<uint32_t>(size) - kRecordingHeaderSize;
  // A file shorter than the header is refused below as no recording; a
  // header that is there but cannot be read says nothing of what it is.
  const bool whole = size >= kRecordingHeaderSize;
  std::array<uint8_t, kRecordingHeaderSize> bytes{};
  if (whole && !file.Read(bytes)) {
    PostNotice("Error reading file");
    return;
  }
  const RecordingHeader header = ParseRecordingHeader(bytes);
  bool ok = whole && header.firstSignature == kRecordingSignature1 &&
            header.secondSignature == kRecordingSignature2 && dataSize % 4 == 0;
  if (highlight)
    ok = ok && dataSize % kHighlightBlockBytes == 0 &&
         header.highlightCount == dataSize / kHighlightBlockBytes;
  // Values outside the tables name no pitch type or pitch.
  ok = ok && header.pitchType <= kMaxRecordedPitchType &&
       header.pitchNumber <= kMaxRecordedPitchNumber;
  if (!ok) {
    PostNotice(Format("%s is not a %s file", name.c_str(),
                      highlight ? "highlight" : "replay"));
    return;
  }

  auto& r = g_recording;
  r = RecordingState{};
  // An allocation that must not fail: running out of memory ends the
  // program.
  r.data.assign(dataSize, 0);
  if (!file.Read(r.data)) {
    r = RecordingState{};
    PostNotice("Error reading file");
    return;
  }
  file.Close();
  r.loaded = true;
  r.kind = kind;
  StartPlayback(header);
}

bool RecordingLoaded() { return g_recording.loaded; }

void ReleaseRecording() { g_recording = RecordingState{}; }

}  // namespace vokra
