/*
 * Packs a recorded match into bytes: a fixed-size header, then a stream of 32-bit words. Callers
 * encode frames with the three word functions, build the header separately, and hand both to one
 * of two writers. One writer pads its clips to equal blocks, so a clip's position follows from its
 * index; the other appends a single clip at its own length.
 */
#include "mkgame/recording_file.h"

#include "mkgame/bytes.h"

namespace vokra::mkgame {
namespace {

constexpr uint32_t kFirstSignature = 8;
constexpr uint32_t kSecondSignature = 193626;
constexpr size_t kFirstTeamAt = 8;
// The second team block follows the first directly: 8 + 1704 = 1712.
constexpr size_t kSecondTeamAt = 1712;
constexpr size_t kHighlightCountAt = 3616;
constexpr size_t kPitchTypeAt = 3622;
constexpr size_t kPitchNumberAt = 3623;
constexpr size_t kSquadAt = 46;
constexpr size_t kSquadEntrySize = 61;

void PutTeam(std::span<uint8_t> block, const TeamSetup& team) {
  PutU16(block, 0, team.kitKind);
  PutU16(block, 2, team.colourA);
  PutU16(block, 4, team.colourB);
  block[6] = team.colourC;
  block[8] = team.colourD;
  for (size_t j = 0; j < kSquadSize; ++j) {
    block[kSquadAt + kSquadEntrySize * j] = team.position[j];
    block[kSquadAt + kSquadEntrySize * j + 1] = team.appearance[j];
  }
}

}  // namespace

std::vector<uint8_t> BuildRecordingHeader(const TeamSetup& first,
                                          const TeamSetup& second,
                                          uint16_t highlightCount,
                                          uint8_t pitchType,
                                          uint8_t pitchNumber) {
  std::vector<uint8_t> header(kRecordingHeaderSize, 0);
  std::span<uint8_t> h(header);
  PutU32(h, 0, kFirstSignature);
  PutU32(h, 4, kSecondSignature);
  PutTeam(h.subspan(kFirstTeamAt, kTeamBlockSize), first);
  PutTeam(h.subspan(kSecondTeamAt, kTeamBlockSize), second);
  PutU16(h, kHighlightCountAt, highlightCount);
  h[kPitchTypeAt] = pitchType;
  h[kPitchNumberAt] = pitchNumber;
  return header;
}

// Bit 31 marks the start of a frame. Adding 16 lets cameraY go down to -16 without wrapping:
// cameraX 100 and cameraY 0 give 0x80100064.
uint32_t FrameStartWord(int cameraX, int cameraY) {
  return 0x80000000u | (static_cast<uint32_t>(cameraY + 16) & 0x7FFFu) << 16 |
         (static_cast<uint32_t>(cameraX) & 0xFFFFu);
}

uint32_t ScoreWord(int first, int second) {
  return (static_cast<uint32_t>(first) & 0xFFFFu) |
         (static_cast<uint32_t>(second) & 0xFFFFu) << 16;
}

// The fields take 11 + 10 + 10 bits, which leaves bit 31 clear. Negative positions are kept in
// two's complement: number 1 at (-1, 2) gives 0x001FFC02.
uint32_t SpriteWord(int number, int x, int y) {
  return (static_cast<uint32_t>(number) & 0x7FFu) << 20 |
         (static_cast<uint32_t>(x) & 0x3FFu) << 10 |
         (static_cast<uint32_t>(y) & 0x3FFu);
}

bool BuildHighlightFile(std::span<const uint8_t> header,
                        std::span<const std::vector<uint32_t>> clips,
                        std::vector<uint8_t>& out) {
  out.assign(header.begin(), header.end());
  for (const std::vector<uint32_t>& clip : clips) {
    // A block holds 4750 words. On failure out still contains the header and the clips before this
    // one.
    if (clip.size() > kHighlightBlockWords) return false;
    const size_t start = out.size();
    for (uint32_t w : clip) AppendU32(out, w);
    // The rest of the block is never read; zeros keep bit 31 clear.
    out.resize(start + kHighlightBlockBytes, 0);
  }
  return true;
}

std::vector<uint8_t> BuildReplayFile(std::span<const uint8_t> header,
                                     std::span<const uint32_t> clip) {
  std::vector<uint8_t> out(header.begin(), header.end());
  for (uint32_t w : clip) AppendU32(out, w);
  return out;
}

}  // namespace vokra::mkgame
