#include "replay/recording.h"

#include <array>

#include "replay/playback.h"
#include "shell/app.h"

namespace vokra {

namespace {

RecordingState g_recording;

// The first frame start or end mark at or after word from, or end.
size_t NextMarkedWord(std::span<const uint8_t> data, size_t from, size_t end) {
  while (from < end && !StartsFrameOrEnds(StreamWord(data, from))) ++from;
  return from;
}

// Moves to the next clip of a highlight; false when there is none.
bool NextClip(std::span<const uint8_t> data, StreamPosition& pos, size_t end) {
  pos.clip = static_cast<uint8_t>(pos.clip + 1);
  const size_t blockStart = kHighlightBlockWords * pos.clip;
  if (blockStart >= end) return false;
  pos.word = NextMarkedWord(data, blockStart, end);
  return pos.word < end;
}

}  // namespace

size_t StreamWordCount(std::span<const uint8_t> data) {
  return data.size() / 4;
}

StreamFrame ReadStreamFrame(std::span<const uint8_t> data, RecordingKind kind,
                            StreamPosition& pos) {
  const size_t end = StreamWordCount(data);
  StreamFrame f;
  const auto over = [&] {
    f.over = true;
    pos.word = end;
    return f;
  };

  size_t i = NextMarkedWord(data, pos.word, end);
  // A clip that is nothing but its end mark has no frame to show: go on to
  // the next clip. Bounded by one full turn of the 8-bit clip index.
  for (int skipped = 0; i < end && StreamWord(data, i) == kEndMark; ++skipped) {
    if (kind == RecordingKind::Replay || skipped > 255) return over();
    pos.word = i;
    if (!NextClip(data, pos, end)) return over();
    i = pos.word;
  }
  if (i >= end) return over();

  f.hasStart = true;
  f.camera = DecodeFrameStart(StreamWord(data, i));
  // The score word and the word after it are taken whatever their bit 31.
  if (++i >= end) return over();
  f.hasScore = true;
  f.score = DecodeScore(StreamWord(data, i));
  i += 2;
  if (i >= end) return over();

  f.spritesBegin = i;
  i = NextMarkedWord(data, i, end);
  f.spritesEnd = i;
  // A stream cut off inside the sprite list: this frame is the last.
  if (i >= end) return over();

  pos.word = i;
  if (StreamWord(data, i) == kEndMark) {
    if (kind == RecordingKind::Replay || !NextClip(data, pos, end))
      return over();
  }
  return f;
}

RecordingState& Recording() { return g_recording; }
void ResetRecordingState() { g_recording = RecordingState{}; }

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
  const bool highlight = kind == RecordingKind::Highlight;
  // Unsigned 32-bit, as the game computes it: a file shorter than the
  // header wraps around and is refused by the header checks below.
  const uint32_t dataSize =
      static_cast<uint32_t>(file.Size()) - kRecordingHeaderSize;
  std::array<uint8_t, kRecordingHeaderSize> bytes{};
  const bool whole = file.Read(bytes) == static_cast<int64_t>(bytes.size());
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
  if (file.Read(r.data) != static_cast<int64_t>(dataSize)) {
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
