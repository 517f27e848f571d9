/*
 * Packs and unpacks recording headers and the 32-bit words of the frame stream, and walks that
 * stream one frame at a time. The header parser and builder share one set of offsets, so what one
 * writes the other finds. ReadStreamFrame keeps no state between calls: the caller holds the
 * StreamPosition and passes it back for each frame until over is set. The walk finds its way by
 * bit 31, which sprite words leave clear and frame starts and end marks set.
 */
#include "formats/recording_format.h"

#include "base/little_endian.h"

namespace vokra {

namespace {

// The team blocks lie back to back: 8 + 1704 = 1712, and the second ends at 3416, before the
// highlight count.
constexpr size_t kFirstTeamAt = 8;
constexpr size_t kSecondTeamAt = 1712;
constexpr size_t kHighlightCountAt = 3616;
constexpr size_t kPitchTypeAt = 3622;
constexpr size_t kPitchNumberAt = 3623;
constexpr size_t kSquadAt = 46;
constexpr size_t kSquadEntrySize = 61;

TeamBlock ReadTeam(std::span<const uint8_t> block) {
  TeamBlock t;
  t.kitKind = GetLe16(block, 0);
  t.colourA = GetLe16(block, 2);
  t.colourB = GetLe16(block, 4);
  t.colourC = block[6];
  t.colourD = block[8];
  for (size_t j = 0; j < kSquadSize; ++j) {
    t.position[j] = block[kSquadAt + kSquadEntrySize * j];
    t.appearance[j] = block[kSquadAt + kSquadEntrySize * j + 1];
  }
  return t;
}

void PutTeam(std::span<uint8_t> block, const TeamBlock& team) {
  PutLe16(block, 0, team.kitKind);
  PutLe16(block, 2, team.colourA);
  PutLe16(block, 4, team.colourB);
  block[6] = team.colourC;
  block[8] = team.colourD;
  for (size_t j = 0; j < kSquadSize; ++j) {
    block[kSquadAt + kSquadEntrySize * j] = team.position[j];
    block[kSquadAt + kSquadEntrySize * j + 1] = team.appearance[j];
  }
}

// Sign-extends a 10-bit two's complement field.
int Signed10(uint32_t field) {
  // Bit 9 is the sign: 0x1FF stays 511, 0x200 gives -512 and 0x3FF gives -1. The mask lets callers
  // pass a word with higher fields still in it.
  const int v = static_cast<int>(field & 0x3FFu);
  return v >= 0x200 ? v - 0x400 : v;
}

}  // namespace

// The span's fixed extent settles the length, so no offset is checked here. The signatures are
// returned as found, not compared with the expected ones.
RecordingHeader ParseRecordingHeader(
    std::span<const uint8_t, kRecordingHeaderSize> bytes) {
  const std::span<const uint8_t> h(bytes);
  RecordingHeader r;
  r.firstSignature = GetLe32(h, 0);
  r.secondSignature = GetLe32(h, 4);
  r.teams[0] = ReadTeam(h.subspan(kFirstTeamAt, kTeamBlockSize));
  r.teams[1] = ReadTeam(h.subspan(kSecondTeamAt, kTeamBlockSize));
  r.highlightCount = GetLe16(h, kHighlightCountAt);
  r.pitchType = h[kPitchTypeAt];
  r.pitchNumber = h[kPitchNumberAt];
  return r;
}

std::vector<uint8_t> BuildRecordingHeader(const TeamBlock& first,
                                          const TeamBlock& second,
                                          uint16_t highlightCount,
                                          uint8_t pitchType,
                                          uint8_t pitchNumber) {
  std::vector<uint8_t> header(kRecordingHeaderSize, 0);
  std::span<uint8_t> h(header);
  PutLe32(h, 0, kRecordingSignature1);
  PutLe32(h, 4, kRecordingSignature2);
  PutTeam(h.subspan(kFirstTeamAt, kTeamBlockSize), first);
  PutTeam(h.subspan(kSecondTeamAt, kTeamBlockSize), second);
  PutLe16(h, kHighlightCountAt, highlightCount);
  h[kPitchTypeAt] = pitchType;
  h[kPitchNumberAt] = pitchNumber;
  return header;
}

// Camera (100, 50) gives 0x80420064, as 50 + 16 = 66 is 0x42. A y below -16 would wrap round in
// the 15-bit field.
uint32_t FrameStartWord(int cameraX, int cameraY) {
  return kFrameStartBit |
         (static_cast<uint32_t>(cameraY + 16) & 0x7FFFu) << 16 |
         (static_cast<uint32_t>(cameraX) & 0xFFFFu);
}

uint32_t ScoreWord(int first, int second) {
  return (static_cast<uint32_t>(first) & 0xFFFFu) |
         (static_cast<uint32_t>(second) & 0xFFFFu) << 16;
}

// Number 5 at (-1, 2) gives 0x005FFC02. Masking the number to 11 bits keeps bit 31 clear;
// otherwise a sprite could pass for a frame start and cut the list short.
uint32_t SpriteWord(int number, int x, int y) {
  return (static_cast<uint32_t>(number) & 0x7FFu) << 20 |
         (static_cast<uint32_t>(x) & 0x3FFu) << 10 |
         (static_cast<uint32_t>(y) & 0x3FFu);
}

CameraPosition DecodeFrameStart(uint32_t word) {
  // The field holds y + 16 so that the camera can look above the pitch.
  return {static_cast<int>(word & 0xFFFFu),
          static_cast<int>((word >> 16) & 0x7FFFu) - 16};
}

// The halves are read differently: 0xFFFF comes back as 65535 in the first, which is unsigned, and
// as -1 in the second, which is signed.
RecordedScore DecodeScore(uint32_t word) {
  return {static_cast<int>(word & 0xFFFFu),
          static_cast<int>(static_cast<int16_t>(word >> 16))};
}

RecordedSprite DecodeSprite(uint32_t word) {
  return {static_cast<int>((word >> 20) & 0x7FFu), Signed10(word >> 10),
          Signed10(word)};
}

uint32_t StreamWord(std::span<const uint8_t> data, size_t i) {
  return GetLe32(data, 4 * i);
}

bool BuildHighlightFile(std::span<const uint8_t> header,
                        std::span<const std::vector<uint32_t>> clips,
                        std::vector<uint8_t>& out) {
  out.assign(header.begin(), header.end());
  for (const std::vector<uint32_t>& clip : clips) {
    // A clip of exactly 4750 words still fits. On failure out is left holding the header and the
    // clips before this one.
    if (clip.size() > kHighlightBlockWords) return false;
    const size_t start = out.size();
    for (uint32_t w : clip) AppendLe32(out, w);
    // The rest of the block is never read; zeros keep bit 31 clear.
    out.resize(start + kHighlightBlockBytes, 0);
  }
  return true;
}

std::vector<uint8_t> BuildReplayFile(std::span<const uint8_t> header,
                                     std::span<const uint32_t> clip) {
  std::vector<uint8_t> out(header.begin(), header.end());
  for (uint32_t w : clip) AppendLe32(out, w);
  return out;
}

namespace {

// The first frame start or end mark at or after word from, or end.
size_t NextMarkedWord(std::span<const uint8_t> data, size_t from, size_t end) {
  while (from < end && !StartsFrameOrEnds(StreamWord(data, from))) ++from;
  return from;
}

// Moves to the next clip of a highlight; false when there is none.
bool NextClip(std::span<const uint8_t> data, StreamPosition& pos, size_t end) {
  // The cast wraps 255 to 0, so after clip 255 the walk returns to the first clip rather than
  // ending.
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
  // Ends the walk but returns whatever f already holds, so a frame cut short still gives its
  // camera or score.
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

  // Looking at the mark now lets over be set on the last frame itself. If the clips that follow
  // hold nothing but end marks, over stays false here and the next call returns a frame with
  // hasStart false, so callers need to check both.
  pos.word = i;
  if (StreamWord(data, i) == kEndMark) {
    if (kind == RecordingKind::Replay || !NextClip(data, pos, end))
      return over();
  }
  return f;
}

}  // namespace vokra
