// A team file as the playback reads it: the input is both squads' kit
// colours, positions and appearances, then team4.dat, which the first
// team's kit kind names. LoadTeamSprites reads and recolours it, with the
// second team from the sprite table, and every slot is drawn.
#include <cstddef>
#include <cstdint>

#include "base/files.h"
#include "fuzz_game.h"
#include "modes/replay/replay.h"
#include "modes/replay/replay_menu.h"
#include "modes/replay/team_sprites.h"

using namespace vokra;
using namespace vokra::fuzz;

namespace {

const char* kFileName = "team4.dat";

// The appearances and positions of both squads come from the input's first
// bytes, so that every recolouring path is taken.
TeamBlock Team(uint16_t kitKind, std::span<const uint8_t>& input) {
  TeamBlock t{};
  t.kitKind = kitKind;
  t.colourA = static_cast<uint16_t>(TakeValue(input, 1));
  t.colourB = static_cast<uint16_t>(TakeValue(input, 1));
  t.colourC = static_cast<uint8_t>(TakeValue(input, 1));
  t.colourD = static_cast<uint8_t>(TakeValue(input, 1));
  for (size_t j = 0; j < kSquadSize; ++j) {
    t.position[j] = static_cast<uint8_t>(TakeValue(input, 1));
    t.appearance[j] = static_cast<uint8_t>(TakeValue(input, 1));
  }
  return t;
}

// The same bytes from a recording's team block.
void PutTeam(const TeamBlock& t, Bytes& out) {
  out.push_back(static_cast<uint8_t>(t.colourA));
  out.push_back(static_cast<uint8_t>(t.colourB));
  out.push_back(t.colourC);
  out.push_back(t.colourD);
  for (size_t j = 0; j < kSquadSize; ++j) {
    out.push_back(t.position[j]);
    out.push_back(t.appearance[j]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    // The squads of each demo recording, with the demo team file.
    const Bytes team = ReadGameFile(kFileName);
    std::vector<Bytes> seeds;
    for (const std::string& name : ListGameFiles("*.hil")) {
      const Bytes recording = ReadGameFile(name);
      if (recording.size() < kRecordingHeaderSize) continue;
      const RecordingHeader h =
          ParseRecordingHeader(std::span<const uint8_t, kRecordingHeaderSize>(
              recording.data(), kRecordingHeaderSize));
      Bytes seed;
      PutTeam(h.teams[0], seed);
      PutTeam(h.teams[1], seed);
      seed.insert(seed.end(), team.begin(), team.end());
      seeds.push_back(std::move(seed));
    }
    return seeds;
  });
  EnterMode(kReplayModeIndex);
  AllocateRecordingSprites();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  const TeamBlock first = Team(4, input);
  const TeamBlock second = Team(1, input);
  WriteGameFile(kFileName, input);
  if (LoadTeamSprites(first, second)) {
    // Every slot the stream can name, drawn as the playback draws it.
    for (int n = kFirstRecordingSprite; n <= kLastRecordingSprite; ++n)
      DrawEverywhere(StreamSprite(n));
  }
  ReleaseTeamSprites();
  while (RemoveFirstNoticeFor(kReplayModeIndex)) {
  }
  return 0;
}
