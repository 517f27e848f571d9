// A small football match played out tick by tick for the demo recordings:
// two teams of a keeper and five outfield players chase, pass and shoot,
// the keepers dive and catch, goals are scored and the camera follows the
// ball. Integer arithmetic only, so every run gives the same stream.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/sprite_record.h"
#include "mkgame/rng.h"

namespace vokra::mkgame {

inline constexpr int kOutfieldPlayers = 5;

struct MatchSetup {
  uint64_t seed = 1;
  // Appearance (0..2) of each team's outfield players.
  std::array<std::array<uint8_t, kOutfieldPlayers>, 2> appearance{};
  std::array<int, 2> score{};
  // -1: a kick-off by team 0. 0 or 1: that team attacks from the given
  // point with the ball at a player's feet.
  int attackingTeam = -1;
  int attackX = 336, attackY = 432;
};

class MatchSim {
 public:
  // table: the 1334 sprites, for the hot spots of the sprites drawn.
  MatchSim(const MatchSetup& setup, std::span<const SpriteRecord> table);

  void Step();
  // The words of the current frame: frame start, score, clock, sprites.
  void AppendFrame(std::vector<uint32_t>& words) const;
  int Score(int team) const { return score_[static_cast<size_t>(team)]; }
  int Tick() const { return tick_; }
  // Ticks since the last goal, or -1 before the first one.
  int TicksSinceGoal() const { return goalTick_ < 0 ? -1 : tick_ - goalTick_; }

 private:
  struct Player {
    int team = 0;
    bool keeper = false;
    int appearance = 0;
    int x = 0, y = 0, vx = 0, vy = 0;  // 1/256 pixel
    int formX = 0, formDepth = 0;      // formation spot, 0..256 of the field
    int dir = 0;
    int runTicks = 0;
    int kickTimer = 0;
    int cooldown = 0;
    int celebrate = 0;
    int diveTimer = 0;
    int diveDir = 0;  // -1 left, +1 right on the screen
    int holdTimer = 0;
    int throwTimer = 0;
  };
  struct Ball {
    int x = 0, y = 0, z = 0, vx = 0, vy = 0, vz = 0;
    int roll = 0;
    int holder = -1;  // a keeper holding it
  };

  void KickOff(int team);
  void StartAttack(int team, int x, int y);
  void MoveToward(Player& p, int tx, int ty, int speed);
  void UpdateOutfield();
  void UpdateKeeper(int index);
  void TouchBall(int index);
  void UpdateBall();
  void CheckGoal();
  void UpdateCamera();
  int AttackGoalY(int team) const;
  int OwnGoalY(int team) const;
  int SpriteFor(const Player& p) const;
  int NearestTo(int team, int x, int y, bool outfieldOnly, int skip) const;

  std::span<const SpriteRecord> table_;
  Rng rng_;
  std::vector<Player> players_;
  Ball ball_;
  std::array<int, 2> score_{};
  int tick_ = 0;
  int goalTick_ = -1;
  int celebrateTicks_ = 0;
  int kickOffTeam_ = 0;
  int lastTouchTeam_ = 0;
  int cameraX_ = 176, cameraY_ = 324;
};

}  // namespace vokra::mkgame
