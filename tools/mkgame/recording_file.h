// Highlight (.hil) and replay (.rpl) files: a 3626-byte header with two
// team blocks, then a stream of 32-bit little-endian words.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace vokra::mkgame {

inline constexpr size_t kRecordingHeaderSize = 3626;
inline constexpr size_t kTeamBlockSize = 1704;
inline constexpr size_t kHighlightBlockBytes = 19000;
inline constexpr size_t kHighlightBlockWords = kHighlightBlockBytes / 4;
inline constexpr uint32_t kEndMark = 0xFFFFFFFFu;
inline constexpr int kSquadSize = 16;

struct TeamSetup {
  uint16_t kitKind = 0;  // 0..3 the loaded sets, 4..9 team4..team9.dat
  uint8_t colourA = 10, colourB = 11, colourC = 14, colourD = 15;
  // Position byte (0 = goalkeeper) and appearance (0..2) of each squad
  // entry.
  std::array<uint8_t, kSquadSize> position{};
  std::array<uint8_t, kSquadSize> appearance{};
};

std::vector<uint8_t> BuildRecordingHeader(const TeamSetup& first,
                                          const TeamSetup& second,
                                          uint16_t highlightCount,
                                          uint8_t pitchType,
                                          uint8_t pitchNumber);

// Stream words. A frame is FrameStartWord, ScoreWord, one more word, then
// the sprite words; a clip ends with kEndMark.
uint32_t FrameStartWord(int cameraX, int cameraY);
uint32_t ScoreWord(int first, int second);
// number 0..2047; x and y are screen positions -512..511.
uint32_t SpriteWord(int number, int x, int y);

// header + one block of 19000 bytes per clip; each clip (its words, end
// mark included) must fit a block. False when one doesn't.
bool BuildHighlightFile(std::span<const uint8_t> header,
                        std::span<const std::vector<uint32_t>> clips,
                        std::vector<uint8_t>& out);
// header + the words of one clip.
std::vector<uint8_t> BuildReplayFile(std::span<const uint8_t> header,
                                     std::span<const uint32_t> clip);

}  // namespace vokra::mkgame
