#include "mkgame/recordings.h"

#include <string>

#include "formats/recording_format.h"
#include "mkgame/match_sim.h"

namespace vokra::mkgame {
namespace {

// Kit colours are sprite values seen through the pitch palette during
// playback; 0, 7 and 9 are grass there and 8 a dark green, so kits use the
// others.
struct Side {
  uint16_t kind;
  uint8_t a, b, c, d;
  std::array<uint8_t, kOutfieldPlayers> looks;
};

TeamBlock MakeTeam(const Side& side) {
  TeamBlock t;
  t.kitKind = side.kind;
  t.colourA = side.a;
  t.colourB = side.b;
  t.colourC = side.c;
  t.colourD = side.d;
  for (int j = 0; j < kSquadSize; ++j) {
    // Entry 0 is the keeper in goal, entry 12 the reserve keeper.
    t.position[static_cast<size_t>(j)] =
        (j == 0 || j == 12) ? 0 : static_cast<uint8_t>(1 + (j - 1) % 10);
    const uint8_t look = j >= 1 && j <= kOutfieldPlayers
                             ? side.looks[static_cast<size_t>(j - 1)]
                             : static_cast<uint8_t>(j % 3);
    t.appearance[static_cast<size_t>(j)] = j == 0 ? 0 : look;
  }
  return t;
}

MatchSetup Setup(uint64_t seed, const Side& first, const Side& second) {
  MatchSetup s;
  s.seed = seed;
  s.appearance[0] = first.looks;
  s.appearance[1] = second.looks;
  return s;
}

// Frames from the simulation until the word budget, the tick limit or a
// little after a goal (when asked), closed by the end mark.
std::vector<uint32_t> RecordClip(MatchSim& sim, size_t wordLimit, int ticks,
                                 bool endAfterGoal) {
  std::vector<uint32_t> words;
  std::vector<uint32_t> frame;
  for (int t = 0; t < ticks; ++t) {
    frame.clear();
    sim.AppendFrame(frame);
    if (words.size() + frame.size() + 1 > wordLimit) break;
    words.insert(words.end(), frame.begin(), frame.end());
    if (endAfterGoal && sim.TicksSinceGoal() >= 120) break;
    sim.Step();
  }
  words.push_back(kEndMark);
  return words;
}

struct Attack {
  int team, x, y;
  uint64_t seed;
};

NamedFile Highlights(const std::string& name, const Side& first,
                     const Side& second, std::span<const Attack> attacks,
                     uint8_t pitchType, uint8_t pitchNumber,
                     std::span<const SpriteRecord> table) {
  std::vector<std::vector<uint32_t>> clips;
  std::array<int, 2> score{};
  for (const Attack& a : attacks) {
    // A highlight is an attack that ends in a goal for the attacking side:
    // play it with one seed after another until one does (the search is as
    // fixed as the seeds, so the files stay the same).
    for (uint64_t attempt = 0; attempt < 64; ++attempt) {
      MatchSetup setup = Setup(a.seed + attempt, first, second);
      setup.score = score;
      setup.attackingTeam = a.team;
      setup.attackX = a.x;
      setup.attackY = a.y;
      MatchSim sim(setup, table);
      std::vector<uint32_t> clip =
          RecordClip(sim, kHighlightBlockWords, 100000, true);
      const bool scored =
          sim.Score(a.team) > score[static_cast<size_t>(a.team)];
      if (scored || attempt == 63) {
        clips.push_back(std::move(clip));
        score = {sim.Score(0), sim.Score(1)};
        break;
      }
    }
  }
  const std::vector<uint8_t> header = BuildRecordingHeader(
      MakeTeam(first), MakeTeam(second), static_cast<uint16_t>(clips.size()),
      pitchType, pitchNumber);
  NamedFile file{name, {}};
  BuildHighlightFile(header, clips, file.bytes);
  return file;
}

NamedFile Replay(const std::string& name, const Side& first, const Side& second,
                 uint64_t seed, int ticks, uint8_t pitchType,
                 uint8_t pitchNumber, std::span<const SpriteRecord> table) {
  MatchSim sim(Setup(seed, first, second), table);
  const std::vector<uint32_t> clip = RecordClip(sim, SIZE_MAX, ticks, false);
  const std::vector<uint8_t> header = BuildRecordingHeader(
      MakeTeam(first), MakeTeam(second), 0, pitchType, pitchNumber);
  return {name, BuildReplayFile(header, clip)};
}

}  // namespace

std::vector<NamedFile> BuildDemoRecordings(
    std::span<const SpriteRecord> table) {
  // Kinds 0..3 pick the loaded sets (0 and 2 TEAM1.DAT, 1 team2, 3 team3);
  // 4..9 the team4..team9 files.
  const Side reds{0, 10, 2, 2, 10, {0, 1, 2, 0, 1}};
  const Side blues{3, 11, 2, 3, 11, {2, 0, 1, 1, 0}};
  const Side yellows{4, 15, 3, 3, 15, {1, 1, 0, 2, 0}};
  const Side whites{5, 2, 10, 2, 2, {0, 2, 2, 1, 0}};
  const Side greens{1, 14, 2, 2, 14, {0, 0, 1, 2, 1}};
  const Side maroons{6, 12, 13, 2, 12, {2, 1, 0, 0, 1}};
  const Side checks{7, 10, 2, 11, 11, {1, 0, 2, 1, 2}};
  const Side oranges{9, 6, 3, 3, 6, {0, 1, 1, 0, 2}};
  const Side skies{8, 13, 11, 2, 13, {2, 2, 0, 1, 0}};
  const Side swapped{2, 2, 10, 3, 3, {1, 0, 0, 2, 1}};

  std::vector<NamedFile> out;
  const Attack goals[3] = {
      {0, 250, 330, 11}, {1, 420, 520, 23}, {0, 380, 300, 37}};
  out.push_back(Highlights("goals.hil", reds, blues, goals, 4, 0, table));
  const Attack derby[2] = {{1, 300, 560, 41}, {0, 340, 260, 53}};
  out.push_back(Highlights("derby.hil", yellows, whites, derby, 2, 2, table));
  out.push_back(Replay("final.rpl", greens, maroons, 61, 3600, 5, 1, table));
  out.push_back(Replay("friendly.rpl", checks, oranges, 71, 2400, 0, 4, table));
  out.push_back(Replay("cup.rpl", skies, swapped, 83, 2400, 1, 5, table));
  return out;
}

}  // namespace vokra::mkgame
