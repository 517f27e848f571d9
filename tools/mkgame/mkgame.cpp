/*
 * Builds the demo game's files in memory, then writes them into one directory. The sprite sets
 * come first and are numbered before they are joined into one table, which copies the records as
 * they stand. That table feeds both the sprite index and the recordings, while the data files are
 * serialized from the separate sets. Writing starts only once all the files are built, and stops
 * at the first failure.
 */
#include "mkgame/mkgame.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/files.h"
#include "formats/sprite_format.h"
#include "mkgame/figures.h"
#include "mkgame/font.h"
#include "mkgame/named_file.h"
#include "mkgame/pictures.h"
#include "mkgame/pitches.h"
#include "mkgame/recordings.h"
#include "mkgame/score.h"
#include "mkgame/sideline_sprites.h"

namespace vokra::mkgame {
namespace {

// Each set counts from 0 by position, so in the joined table the ordinals start again at every
// part.
void Number(std::vector<SpriteRecord>& sprites) {
  for (size_t i = 0; i < sprites.size(); ++i) {
    sprites[i].ordinal = static_cast<int16_t>(i);
  }
}

bool WriteFile(const std::filesystem::path& path,
               const std::vector<uint8_t>& bytes, std::string& error) {
  // A successful call need not clear errno, so an older error could otherwise be reported as the
  // cause.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Pushes buffered bytes out now, so that a full disk shows in the stream state tested below.
    out.flush();
  }
  if (!out) {
    // The error of the write that failed, before closing and removing set
    // others; no file cut short is left for the editor to refuse.
    const int why = errno;
    const bool opened = out.is_open();
    out.close();
    std::error_code ec;
    // If the open failed, whatever stands at the path is left alone. A failed removal goes into ec
    // and doesn't replace the write error.
    if (opened) std::filesystem::remove(path, ec);
    error = "can't write " + Utf8OfPath(path) +
            (why != 0 ? std::string(": ") + std::strerror(why) : "");
    return false;
  }
  return true;
}

}  // namespace

bool WriteDemoGame(const std::string& dir, std::string& error) {
  std::vector<SpriteRecord> charset = BuildCharsetSprites();
  std::vector<SpriteRecord> score = BuildScoreSprites();
  std::vector<SpriteRecord> goal = BuildGoalkeeperSprites();
  std::vector<SpriteRecord> bench = BuildBenchSprites();
  // Ten slots let the file's digit be the index; slot 0 stays empty.
  std::vector<std::vector<SpriteRecord>> teams(10);
  for (int digit = 1; digit <= 9; ++digit) {
    teams[static_cast<size_t>(digit)] = BuildTeamSprites(TeamKit(digit));
    Number(teams[static_cast<size_t>(digit)]);
  }
  Number(charset);
  Number(score);
  Number(goal);
  Number(bench);

  // The table as the editor builds it: TEAM3.DAT is the team file loaded
  // at start-up and GOAL1.DAT fills two runs.
  std::vector<SpriteRecord> table;
  table.reserve(kSpriteCount);
  for (const auto* part :
       {&charset, &score, &teams[1], &teams[3], &goal, &goal, &bench}) {
    table.insert(table.end(), part->begin(), part->end());
  }

  std::vector<NamedFile> files;
  files.push_back({"SPRITE.DAT", BuildSpriteIndex(table)});
  files.push_back({"CHARSET.DAT", SerializeSpriteFile(charset, 0)});
  files.push_back({"SCORE.DAT", SerializeSpriteFile(score, 0)});
  files.push_back({"TEAM1.DAT", SerializeSpriteFile(teams[1], 0)});
  files.push_back({"TEAM2.DAT", SerializeSpriteFile(teams[2], 0)});
  files.push_back({"TEAM3.DAT", SerializeSpriteFile(teams[3], 0)});
  files.push_back({"GOAL1.DAT", SerializeSpriteFile(goal, 0)});
  // BENCH.DAT's positions run on after SCORE, TEAM1, the team file and
  // GOAL1 twice.
  const uint32_t benchBase =
      static_cast<uint32_t>(files[2].bytes.size() + files[3].bytes.size() +
                            files[5].bytes.size() + 2 * files[6].bytes.size());
  // The base is summed by position in files: 2 is SCORE, 3 TEAM1, 5 TEAM3 and 6 GOAL1. Adding or
  // moving an entry before these shifts the sum.
  files.push_back({"BENCH.DAT", SerializeSpriteFile(bench, benchBase)});
  for (int digit = 4; digit <= 9; ++digit) {
    files.push_back(
        {"team" + std::to_string(digit) + ".dat",
         SerializeSpriteFile(teams[static_cast<size_t>(digit)], 0)});
  }
  for (NamedFile& f : BuildDemoPictures()) files.push_back(std::move(f));
  for (NamedFile& f : BuildDemoPitches()) files.push_back(std::move(f));
  for (NamedFile& f : BuildDemoRecordings(table)) files.push_back(std::move(f));

  const std::filesystem::path root = PathOfUtf8(dir);
  for (const NamedFile& f : files) {
    // Files written before the failing one stay in the directory.
    if (!WriteFile(root / f.name, f.bytes, error)) return false;
  }
  return true;
}

}  // namespace vokra::mkgame
