// Recordings and team files written by the tests themselves.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/sprite_table.h"
#include "formats/bitplanes.h"
#include "formats/recording_format.h"
#include "game_fixture.h"

namespace vokra::testing {

// A squad whose every entry has appearance 0; entry 0 is the goalkeeper.
inline TeamBlock FixtureTeam(uint16_t kitKind = 0) {
  TeamBlock t;
  t.kitKind = kitKind;
  for (size_t j = 0; j < kSquadSize; ++j)
    t.position[j] = static_cast<uint8_t>(j == 0 ? 0 : j);
  return t;
}

inline std::vector<uint8_t> FixtureHeader(
    uint16_t highlightCount, uint8_t pitchType = 0, uint8_t pitchNumber = 0,
    const TeamBlock& first = FixtureTeam(),
    const TeamBlock& second = FixtureTeam()) {
  return BuildRecordingHeader(first, second, highlightCount, pitchType,
                              pitchNumber);
}

// Appends one frame: its start, the score word, the word nobody reads and
// the sprite words.
inline void AppendFrame(std::vector<uint32_t>& words, int cameraX, int cameraY,
                        int first, int second,
                        std::initializer_list<RecordedSprite> sprites = {}) {
  words.push_back(FrameStartWord(cameraX, cameraY));
  words.push_back(ScoreWord(first, second));
  words.push_back(0x12345678u);
  for (const RecordedSprite& s : sprites)
    words.push_back(SpriteWord(s.number, s.x, s.y));
}

inline std::vector<uint8_t> WordBytes(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return bytes;
}

// A highlight whose clip i is `frames` frames with camera x 16 * i + f.
inline std::vector<uint8_t> FixtureHighlight(int clips, int frames,
                                             uint8_t pitchType = 0,
                                             uint8_t pitchNumber = 0) {
  std::vector<std::vector<uint32_t>> words(static_cast<size_t>(clips));
  for (int c = 0; c < clips; ++c) {
    auto& clip = words[static_cast<size_t>(c)];
    for (int f = 0; f < frames; ++f)
      AppendFrame(clip, 16 * c + f, 100, c, f, {{341, 10, 20}});
    clip.push_back(kEndMark);
  }
  std::vector<uint8_t> file;
  BuildHighlightFile(
      FixtureHeader(static_cast<uint16_t>(clips), pitchType, pitchNumber),
      words, file);
  return file;
}

// A replay of `frames` frames with camera x f, closed by the end mark.
inline std::vector<uint8_t> FixtureReplay(
    int frames, const TeamBlock& first = FixtureTeam(),
    const TeamBlock& second = FixtureTeam()) {
  std::vector<uint32_t> words;
  for (int f = 0; f < frames; ++f)
    AppendFrame(words, f, 100, 0, f, {{341, 10, 20}});
  words.push_back(kEndMark);
  return BuildReplayFile(FixtureHeader(0, 0, 0, first, second), words);
}

// A team file of `count` fixture-shaped sprites whose ordinals run from
// firstOrdinal, so that a test can tell where a recording sprite came from.
inline std::vector<uint8_t> FixtureTeamFile(int count, int firstOrdinal) {
  std::vector<SpriteRecord> records;
  for (int i = 0; i < count; ++i) {
    records.push_back(FixtureSprite(341 + i));
    records.back().ordinal = static_cast<int16_t>(firstOrdinal + i);
    ChunkyToPlanar(&records.back());
  }
  return SerializeSpriteFile(records, 0);
}

}  // namespace vokra::testing
