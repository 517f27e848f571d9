// Highlight (.hil) and replay (.rpl) files: a 3626-byte header with the two
// team blocks, then a stream of 32-bit little-endian words. The reader and
// the demo game's writer share this layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vokra {

inline constexpr size_t kRecordingHeaderSize = 3626;
inline constexpr size_t kTeamBlockSize = 1704;
inline constexpr size_t kHighlightBlockBytes = 19000;
inline constexpr size_t kHighlightBlockWords = kHighlightBlockBytes / 4;
inline constexpr uint32_t kRecordingSignature1 = 8;
inline constexpr uint32_t kRecordingSignature2 = 193626;
inline constexpr uint32_t kEndMark = 0xFFFFFFFFu;
inline constexpr uint32_t kFrameStartBit = 0x80000000u;
inline constexpr int kSquadSize = 16;
inline constexpr uint8_t kMaxRecordedPitchType = 6;
inline constexpr uint8_t kMaxRecordedPitchNumber = 5;

// The bytes of a team block that mean something.
struct TeamBlock {
  uint16_t kitKind = 0;  // low byte: the player sprite set; 2 also swaps A/B
  uint16_t colourA = 10, colourB = 11;
  uint8_t colourC = 14, colourD = 15;
  // Position byte (0 = goalkeeper) and appearance index of each squad entry.
  std::array<uint8_t, kSquadSize> position{};
  std::array<uint8_t, kSquadSize> appearance{};
};

struct RecordingHeader {
  uint32_t firstSignature = 0;
  uint32_t secondSignature = 0;
  std::array<TeamBlock, 2> teams;
  uint16_t highlightCount = 0;
  uint8_t pitchType = 0;
  uint8_t pitchNumber = 0;
};

RecordingHeader ParseRecordingHeader(
    std::span<const uint8_t, kRecordingHeaderSize> bytes);
std::vector<uint8_t> BuildRecordingHeader(const TeamBlock& first,
                                          const TeamBlock& second,
                                          uint16_t highlightCount,
                                          uint8_t pitchType,
                                          uint8_t pitchNumber);

// --- stream words ------------------------------------------------------------
// A frame is a frame start, the score word, one word nobody reads, then the
// sprite words; a clip ends with kEndMark.

inline bool StartsFrameOrEnds(uint32_t word) {
  return (word & kFrameStartBit) != 0;
}

uint32_t FrameStartWord(int cameraX, int cameraY);
uint32_t ScoreWord(int first, int second);
// number 0..2047; x and y are screen positions -512..511.
uint32_t SpriteWord(int number, int x, int y);

struct CameraPosition {
  int x = 0, y = 0;
};
struct RecordedScore {
  int first = 0, second = 0;
};
struct RecordedSprite {
  int number = 0, x = 0, y = 0;
};

CameraPosition DecodeFrameStart(uint32_t word);
RecordedScore DecodeScore(uint32_t word);
RecordedSprite DecodeSprite(uint32_t word);

// Word i of a data area, read little-endian.
uint32_t StreamWord(std::span<const uint8_t> data, size_t i);

// --- whole files (the demo game and the tests write them) -------------------

// header + one block of 19000 bytes per clip; each clip (its words, end
// mark included) must fit a block. False when one doesn't.
bool BuildHighlightFile(std::span<const uint8_t> header,
                        std::span<const std::vector<uint32_t>> clips,
                        std::vector<uint8_t>& out);
// header + the words of one clip.
std::vector<uint8_t> BuildReplayFile(std::span<const uint8_t> header,
                                     std::span<const uint32_t> clip);

// --- the frame walk ---------------------------------------------------------

enum class RecordingKind { Highlight, Replay };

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

}  // namespace vokra
