/*
 * Plays a small football match in fixed ticks and turns its state into recording words. The
 * constructor lays out the players and starts play through KickOff or StartAttack; Step then
 * advances one tick, and AppendFrame reads the result without changing it. The update methods
 * mostly set velocities, which Step adds to the players' positions before it moves the ball,
 * checks for a goal and moves the camera. They share players_, where each team is a keeper
 * followed by its outfield players, and ball_, whose holder is a keeper's index or negative while
 * the ball is loose. Shots, passes and dribbles draw from one seeded generator, so an added draw
 * changes the rest of the match.
 */
#include "mkgame/match_sim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/recording_format.h"
#include "mkgame/figures.h"
#include "mkgame/pitches.h"
#include "mkgame/score.h"

namespace vokra::mkgame {
namespace {

constexpr int FP = 256;  // positions and speeds in 1/256 pixel
constexpr int kFieldWidth = kFieldRight - kFieldLeft;
constexpr int kFieldLength = kFieldBottom - kFieldTop;
// Goals, shots and dives are all measured against these inner edges, in whole pixels.
constexpr int kGoalInnerLeft = kGoalLeft + 3;
constexpr int kGoalInnerRight = kGoalRight - 1;
// In pixels. A ball must be lower than this both to score and to be caught by a keeper.
constexpr int kCrossbarHeight = 17;
constexpr int kPlayerSprites[2] = {341, 644};
constexpr int kKeeperSprites[2] = {947, 1063};
// Formation spots: across the field and toward the opponent's goal, both
// in 256ths.
constexpr int kFormation[kOutfieldPlayers][2] = {
    {64, 64}, {192, 64}, {128, 112}, {80, 176}, {176, 176}};
// Leg phases of a run. SpriteFor holds each for six ticks, so a full stride takes 24; phase 0 is
// also the standing pose.
constexpr int kRunCycle[4] = {1, 0, 2, 0};

int Sign(int v) { return (v > 0) - (v < 0); }

// Needs 64 bits: a gap of 200 pixels is 51200 units, and its square, 2621440000, is already too
// big for a 32-bit int.
int64_t Dist2(int dx, int dy) {
  return static_cast<int64_t>(dx) * dx + static_cast<int64_t>(dy) * dy;
}

int Length(int dx, int dy) {
  return static_cast<int>(std::sqrt(static_cast<double>(Dist2(dx, dy))));
}

// Velocity of the given length along (dx, dy).
void Aim(int dx, int dy, int speed, int& vx, int& vy) {
  // The parts are cut toward zero, so the result can be slightly short: (300, 400) at speed 256
  // has length 500 and gives (153, 204). A zero distance gives zero velocity instead of a division
  // by zero.
  const int len = Length(dx, dy);
  if (len == 0) {
    vx = vy = 0;
    return;
  }
  vx = static_cast<int>(static_cast<int64_t>(dx) * speed / len);
  vy = static_cast<int>(static_cast<int64_t>(dy) * speed / len);
}

// Directions run clockwise from 0 for up, with 2 right, 4 down and 6 left; odd numbers are the
// diagonals. (100, 30) gives 2 because 150 < 200, while (100, 50) passes neither test and gives 3.
// With no movement the caller's fallback, usually the present direction, stays.
int DirectionOf(int dx, int dy, int fallback) {
  if (dx == 0 && dy == 0) return fallback;
  const int ax = std::abs(dx), ay = std::abs(dy);
  // Within about 22 degrees of an axis counts as straight.
  if (ay * 5 < ax * 2) return dx > 0 ? 2 : 6;
  if (ax * 5 < ay * 2) return dy > 0 ? 4 : 0;
  if (dx > 0) return dy > 0 ? 3 : 1;
  return dy > 0 ? 5 : 7;
}

}  // namespace

MatchSim::MatchSim(const MatchSetup& setup, std::span<const SpriteRecord> table)
    : table_(table), rng_(setup.seed), score_(setup.score) {
  // The order matters: a team's keeper must sit at team * (kOutfieldPlayers + 1) with its outfield
  // players right after, because KickOff, TouchBall and CheckGoal compute indices that way.
  for (int team = 0; team < 2; ++team) {
    Player keeper;
    keeper.team = team;
    keeper.keeper = true;
    players_.push_back(keeper);
    for (int i = 0; i < kOutfieldPlayers; ++i) {
      Player p;
      p.team = team;
      p.appearance =
          setup.appearance[static_cast<size_t>(team)][static_cast<size_t>(i)];
      p.formX = kFormation[i][0];
      p.formDepth = kFormation[i][1];
      players_.push_back(p);
    }
  }
  if (setup.attackingTeam < 0) {
    KickOff(0);
  } else {
    StartAttack(setup.attackingTeam, setup.attackX, setup.attackY);
  }
  // The camera starts right on the ball; UpdateCamera would otherwise need many ticks to glide
  // there.
  cameraX_ = std::clamp(ball_.x / FP - 160, 0, 352);
  cameraY_ = std::clamp(ball_.y / FP - 100, 0, 648);
}

// Team 0 plays up the screen, so forward means a falling y for it and a rising y for team 1. The
// sign choices by team in the other methods follow from this.
int MatchSim::AttackGoalY(int team) const {
  return team == 0 ? kFieldTop : kFieldBottom;
}

int MatchSim::OwnGoalY(int team) const { return AttackGoalY(1 - team); }

namespace {

// A formation spot in pitch pixels (FP) for a team, depth 0..256 from its
// own goal line toward the other.
void SpotFor(int team, int across, int depth, int& x, int& y) {
  // across and depth are in 256ths, so multiplying by a size in pixels gives 1/256 pixel units
  // directly, with no further scaling.
  x = (kFieldLeft * FP) + across * kFieldWidth;
  const int along = depth * kFieldLength;
  y = team == 0 ? kFieldBottom * FP - along : kFieldTop * FP + along;
}

}  // namespace

// Resets ball, positions and timers but leaves the score, the clock and goalTick_ alone, so it
// serves both the first start and the restart after a goal.
void MatchSim::KickOff(int team) {
  kickOffTeam_ = team;
  ball_ = Ball{};
  ball_.x = kCentreX * FP;
  ball_.y = kCentreY * FP;
  for (Player& p : players_) {
    p.vx = p.vy = 0;
    p.kickTimer = p.cooldown = p.celebrate = p.diveTimer = p.holdTimer = 0;
    p.throwTimer = 0;
    if (p.keeper) {
      p.x = kCentreX * FP;
      p.y = (OwnGoalY(p.team) + (p.team == 0 ? -10 : 10)) * FP;
      p.dir = p.team == 0 ? 0 : 4;
      continue;
    }
    // Scaling by 45 percent keeps both sides in their own halves: the deepest spot, 176, becomes
    // 79 of 256, short of the middle at 128.
    SpotFor(p.team, p.formX, p.formDepth * 45 / 100, p.x, p.y);
    p.dir = p.team == 0 ? 0 : 4;
  }
  // The kicking side's middle player stands at the ball.
  Player& taker =
      players_[static_cast<size_t>(team * (kOutfieldPlayers + 1) + 3)];
  taker.x = ball_.x - 4 * FP;
  taker.y = ball_.y + (team == 0 ? 6 : -6) * FP;
  // Holds the taker's first touch back for 40 ticks, so play doesn't begin at once.
  taker.cooldown = 40;
}

void MatchSim::StartAttack(int team, int x, int y) {
  // KickOff has to come first: it clears the timers and the ball's motion, and the positions it
  // sets are then replaced here.
  KickOff(team);
  ball_.x = x * FP;
  ball_.y = y * FP;
  for (Player& p : players_) {
    if (p.keeper) continue;
    // Everyone at their spot as play stands with the ball up there.
    const int ballDepth = team == 0 ? (kFieldBottom - y) * 256 / kFieldLength
                                    : (y - kFieldTop) * 256 / kFieldLength;
    const int depth = p.team == team ? ballDepth : 256 - ballDepth;
    int hx, hy;
    // The same depth formula as in UpdateOutfield. If the two differed, the players would run off
    // to other depths on the first tick.
    SpotFor(p.team, p.formX,
            std::clamp(p.formDepth * 7 / 10 + depth * 45 / 100 - 40, 16, 236),
            hx, hy);
    p.x = hx;
    p.y = hy;
  }
  const int carrier = NearestTo(team, ball_.x, ball_.y, true, -1);
  Player& c = players_[static_cast<size_t>(carrier)];
  c.x = ball_.x;
  c.y = ball_.y + (team == 0 ? 5 : -5) * FP;
  // The carrier may touch the ball on the first tick, even if KickOff had just made this player
  // wait as the taker.
  c.cooldown = 0;
}

// Returns an index into players_, or -1 if nobody fits. The strict comparison gives a tie to the
// lower index, which keeps runs repeatable. A skip of -1 leaves nobody out.
int MatchSim::NearestTo(int team, int x, int y, bool outfieldOnly,
                        int skip) const {
  int best = -1;
  int64_t bestD = 0;
  for (size_t i = 0; i < players_.size(); ++i) {
    const Player& p = players_[i];
    if (p.team != team || static_cast<int>(i) == skip) continue;
    if (outfieldOnly && p.keeper) continue;
    const int64_t d = Dist2(p.x - x, p.y - y);
    if (best < 0 || d < bestD) {
      best = static_cast<int>(i);
      bestD = d;
    }
  }
  return best;
}

// Only sets the velocity; Step does the moving. Within 3 pixels of the target the player stops,
// which prevents jittering back and forth across it.
void MatchSim::MoveToward(Player& p, int tx, int ty, int speed) {
  const int dx = tx - p.x, dy = ty - p.y;
  if (Length(dx, dy) < 3 * FP) {
    p.vx = p.vy = 0;
    return;
  }
  Aim(dx, dy, speed, p.vx, p.vy);
}

// Decides what an outfield player does on reaching the ball: a shot within 175 pixels of the
// goal's centre, otherwise a pass if a mate is well placed and the draw favours it, otherwise a
// dribble. Each outcome sets a cooldown so that the same player can't touch the ball again on the
// next tick.
void MatchSim::TouchBall(int index) {
  Player& p = players_[static_cast<size_t>(index)];
  lastTouchTeam_ = p.team;
  const int goalX = kCentreX * FP;
  const int goalY = AttackGoalY(p.team) * FP;
  const int toGoal = Length(goalX - p.x, goalY - p.y);
  p.kickTimer = 9;
  p.dir = DirectionOf(goalX - p.x, goalY - p.y, p.dir);
  ball_.z = 0;
  if (toGoal < 175 * FP) {
    // A shot at the corner away from the keeper.
    const Player& keeper =
        players_[static_cast<size_t>((1 - p.team) * (kOutfieldPlayers + 1))];
    const int left = (kGoalInnerLeft + 4) * FP,
              right = (kGoalInnerRight - 4) * FP;
    int tx =
        std::abs(keeper.x - left) > std::abs(keeper.x - right) ? left : right;
    tx += (rng_.Below(7) - 3) * FP;
    // Aiming 8 pixels beyond the line makes the ball cross it instead of heading for a point on
    // it.
    const int ty = goalY + (p.team == 0 ? -8 : 8) * FP;
    Aim(tx - ball_.x, ty - ball_.y, 4 * FP + rng_.Below(FP), ball_.vx,
        ball_.vy);
    // Shots stay low. Even from 180 the climb is 180 + 154 + 128 + 102 + 76 + 50 + 24 = 714 units,
    // under 3 pixels and far below the bar.
    ball_.vz = 60 + rng_.Below(120);
    p.cooldown = 30;
    return;
  }
  // A pass to a team mate further forward, or a dribble toward the goal.
  int mate = -1;
  // A mate must be more than 30 pixels further forward to count; the loop then keeps the one
  // furthest ahead within 180 pixels.
  int bestAhead = 30 * FP;
  for (size_t i = 0; i < players_.size(); ++i) {
    const Player& q = players_[i];
    if (q.team != p.team || q.keeper || static_cast<int>(i) == index) continue;
    const int ahead = p.team == 0 ? p.y - q.y : q.y - p.y;
    const int far = Length(q.x - p.x, q.y - p.y);
    if (ahead > bestAhead && far < 180 * FP) {
      bestAhead = ahead;
      mate = static_cast<int>(i);
    }
  }
  if (mate >= 0 && rng_.Below(10) < 6) {
    const Player& q = players_[static_cast<size_t>(mate)];
    // Leads the receiver by 18 ticks of his present run.
    const int tx = q.x + q.vx * 18, ty = q.y + q.vy * 18;
    const int far = Length(tx - ball_.x, ty - ball_.y);
    // Longer passes are hit harder, up to a cap of 4.25 pixels per tick: 60 pixels gives 15360 /
    // 26 + 384 = 974 units, while 100 pixels would give 1368 and is cut to 1088.
    const int speed = std::min(4 * FP + FP / 4, far / 26 + 3 * FP / 2);
    Aim(tx - ball_.x, ty - ball_.y, speed, ball_.vx, ball_.vy);
    // Beyond 110 pixels the pass is lofted. From 330 it peaks near 8.8 pixels, so for a moment it
    // is above the 8 pixels at which a chaser can touch it.
    ball_.vz = far > 110 * FP ? 330 : 0;
    p.cooldown = 24;
    return;
  }
  const int sway = (rng_.Below(9) - 4) * 12 * FP;
  // At 544 units per tick the ball outruns the chaser's 341 until drag slows it, so a dribble is a
  // series of pushes and catches.
  Aim(goalX + sway - p.x, goalY - p.y, 2 * FP + FP / 8, ball_.vx, ball_.vy);
  ball_.vz = 0;
  p.cooldown = 12;
  // Replaces the 9 set above, so a dribble shows only the end of the kick animation.
  p.kickTimer = 4;
}

void MatchSim::UpdateOutfield() {
  // Where the ball will be shortly: the chasers run for that point.
  const int px = ball_.x + ball_.vx * 8, py = ball_.y + ball_.vy * 8;
  for (int team = 0; team < 2; ++team) {
    // One player per team goes for the ball; while a keeper holds it there is no chaser and
    // everyone returns to formation.
    const int chaser =
        ball_.holder < 0 ? NearestTo(team, px, py, true, -1) : -1;
    const int ballDepth = team == 0
                              ? (kFieldBottom * FP - ball_.y) / kFieldLength
                              : (ball_.y - kFieldTop * FP) / kFieldLength;
    for (size_t i = 0; i < players_.size(); ++i) {
      Player& p = players_[i];
      if (p.team != team || p.keeper) continue;
      // After a goal the scorers stand while celebrate runs, 90 ticks, and then walk toward their
      // kick-off spots like the other side. KickOff later puts everyone exactly in place.
      if (celebrateTicks_ > 0) {
        int hx, hy;
        SpotFor(p.team, p.formX, p.formDepth * 45 / 100, hx, hy);
        if (p.celebrate > 0) {
          p.vx = p.vy = 0;
        } else {
          MoveToward(p, hx, hy, 3 * FP / 4);
        }
        continue;
      }
      if (static_cast<int>(i) == chaser) {
        // The target lies 3 pixels on the player's own side of the ball, so he comes at it from
        // behind.
        MoveToward(p, px, py + (p.team == 0 ? 3 : -3) * FP, 4 * FP / 3);
        if (p.cooldown == 0 && ball_.z < 8 * FP &&
            Length(ball_.x - p.x, ball_.y - p.y) < 7 * FP) {
          TouchBall(static_cast<int>(i));
        }
        continue;
      }
      // Formation depth that moves with the ball. With the ball at 128, a spot of 176 becomes 123
      // + 57 - 40 = 140 and one of 64 becomes 44 + 57 - 40 = 61. The lower limit keeps the back
      // players off their goal line.
      const int depth =
          std::clamp(p.formDepth * 7 / 10 + ballDepth * 45 / 100 - 40, 16, 236);
      int hx, hy;
      SpotFor(p.team, p.formX, depth, hx, hy);
      // The whole formation slides sideways by three tenths of the ball's offset: 100 pixels right
      // of centre moves it 30 pixels right.
      hx += (ball_.x - kCentreX * FP) * 3 / 10;
      MoveToward(p, hx, hy, FP + FP / 16);
    }
  }
}

// A keeper either holds the ball, dives or guards the line. Holding returns early; the other two
// states go on to the catch test at the end, so a save can happen in mid-dive.
void MatchSim::UpdateKeeper(int index) {
  Player& k = players_[static_cast<size_t>(index)];
  const int lineY = OwnGoalY(k.team) * FP;
  const int homeY = lineY + (k.team == 0 ? -10 : 10) * FP;
  const bool towardGoal = k.team == 0 ? ball_.vy > 0 : ball_.vy < 0;
  if (ball_.holder == index) {
    k.vx = k.vy = 0;
    if (--k.holdTimer <= 0) {
      // Throw it out to the nearest team mate.
      const int mate = NearestTo(k.team, k.x, k.y, true, -1);
      const Player& q = players_[static_cast<size_t>(mate)];
      ball_.holder = -1;
      ball_.z = 12 * FP;
      Aim(q.x - k.x, q.y - k.y, 3 * FP + FP / 4, ball_.vx, ball_.vy);
      ball_.vz = 300;
      k.throwTimer = 12;
      // Without this wait the catch test would take the ball straight back from his own hands.
      k.cooldown = 40;
      k.dir = DirectionOf(q.x - k.x, q.y - k.y, k.dir);
      lastTouchTeam_ = k.team;
    }
    return;
  }
  if (k.diveTimer > 0) {
    --k.diveTimer;
    // The timer starts at 34, so he slides while it counts 33 down to 19: 15 ticks at 1.5 pixels,
    // 22.5 in all. For the rest he lies still.
    k.vx = k.diveTimer > 18 ? k.diveDir * (3 * FP / 2) : 0;
    k.vy = 0;
  } else {
    int tx = kCentreX * FP;
    const bool inHalf =
        k.team == 0 ? ball_.y > kCentreY * FP : ball_.y < kCentreY * FP;
    if (inHalf) {
      tx = std::clamp(ball_.x, (kGoalInnerLeft + 5) * FP,
                      (kGoalInnerRight - 5) * FP);
    }
    MoveToward(k, tx, homeY, FP * 7 / 8);
    // A shot coming: dive for where it will cross the line.
    const int distY = std::abs(lineY - ball_.y);
    if (towardGoal && ball_.holder < 0 && distY < 36 * FP && ball_.vy != 0 &&
        std::abs(ball_.vy) > 2 * FP) {
      // A straight-line estimate that leaves out drag. From 30 pixels at 4 per tick it takes 7680
      // / 1024 = 7 ticks, and a sideways speed of 128 moves the crossing point by 896 units, 3.5
      // pixels.
      const int ticks = std::abs((lineY - ball_.y) / ball_.vy);
      const int crossX = ball_.x + ball_.vx * ticks;
      if (std::abs(crossX - k.x) > 6 * FP &&
          crossX > (kGoalInnerLeft - 8) * FP &&
          crossX < (kGoalInnerRight + 8) * FP) {
        k.diveTimer = 34;
        k.diveDir = Sign(crossX - k.x);
      }
    }
  }
  if (k.cooldown == 0 && ball_.holder < 0 && ball_.z < kCrossbarHeight * FP) {
    const int reachX = (k.diveTimer > 0 ? 7 : 5) * FP;
    if (std::abs(ball_.x - k.x) < reachX && std::abs(ball_.y - k.y) < 5 * FP) {
      ball_.holder = index;
      ball_.vx = ball_.vy = ball_.vz = 0;
      k.holdTimer = 60;
      // The holding branch doesn't count this down, so a dive left running would resume after the
      // throw.
      k.diveTimer = 0;
      k.dir = k.team == 0 ? 0 : 4;
    }
  }
}

void MatchSim::UpdateBall() {
  // A held ball is placed from the keeper's position, so Step must move the players before calling
  // this.
  if (ball_.holder >= 0) {
    const Player& k = players_[static_cast<size_t>(ball_.holder)];
    ball_.x = k.x;
    ball_.y = k.y + FP;
    ball_.z = 9 * FP;
    return;
  }
  ball_.x += ball_.vx;
  ball_.y += ball_.vy;
  ball_.z += ball_.vz;
  ball_.roll += std::abs(ball_.vx) + std::abs(ball_.vy);
  if (ball_.z > 0) {
    // Gravity applies after the move, and only in the air, so a ball rolling at height 0 isn't
    // pulled below the ground.
    ball_.vz -= 26;
  }
  if (ball_.z <= 0) {
    ball_.z = 0;
    // A landing faster than 80 units bounces back at 45 percent, so -300 becomes 135; a slower one
    // ends the bouncing.
    ball_.vz = ball_.vz < -80 ? -ball_.vz * 45 / 100 : 0;
    // Ground drag takes a 48th per tick, 21 units from 1024. Integer division takes nothing from
    // speeds below 48.
    ball_.vx -= ball_.vx / 48;
    ball_.vy -= ball_.vy / 48;
  }
  // The boards round the pitch send it back.
  const int minX = 40 * FP, maxX = 632 * FP;
  // Only the sides are handled here; a ball over either goal line is left to CheckGoal.
  if (ball_.x < minX || ball_.x > maxX) {
    ball_.x = std::clamp(ball_.x, minX, maxX);
    ball_.vx = -ball_.vx / 2;
  }
}

void MatchSim::CheckGoal() {
  // This branch returns before the line test, so a ball lying in the net isn't counted again on
  // each tick.
  if (celebrateTicks_ > 0) {
    // Into the net and no further.
    const int backTop = (kFieldTop - 14) * FP,
              backBottom = (kFieldBottom + 14) * FP;
    if (ball_.y < backTop || ball_.y > backBottom) {
      ball_.y = std::clamp(ball_.y, backTop, backBottom);
      ball_.vx = ball_.vy = 0;
    }
    if (--celebrateTicks_ == 0) KickOff(kickOffTeam_);
    return;
  }
  if (ball_.holder >= 0) return;
  for (int team = 0; team < 2; ++team) {
    const int line = AttackGoalY(team) * FP;
    const bool over = team == 0 ? ball_.y < line : ball_.y > line;
    if (!over) continue;
    const bool between =
        ball_.x > kGoalInnerLeft * FP && ball_.x < kGoalInnerRight * FP;
    if (between && ball_.z < kCrossbarHeight * FP) {
      // The goal goes to the side attacking this line, whoever touched the ball last, and the side
      // that conceded kicks off.
      ++score_[static_cast<size_t>(team)];
      goalTick_ = tick_;
      celebrateTicks_ = 150;
      kickOffTeam_ = 1 - team;
      for (Player& p : players_) {
        if (p.team == team && !p.keeper) p.celebrate = 90;
      }
    } else {
      // Wide or over: the keeper takes a goal kick.
      const int keeper = (1 - team) * (kOutfieldPlayers + 1);
      Player& k = players_[static_cast<size_t>(keeper)];
      k.x = kCentreX * FP;
      k.y = (OwnGoalY(k.team) + (k.team == 0 ? -10 : 10)) * FP;
      k.diveTimer = 0;
      // From here the normal holding code takes over: the next UpdateBall brings the ball to the
      // keeper, and UpdateKeeper throws it out when holdTimer ends.
      ball_.holder = keeper;
      ball_.vx = ball_.vy = ball_.vz = 0;
      k.holdTimer = 50;
    }
    return;
  }
}

void MatchSim::UpdateCamera() {
  const int tx = std::clamp(ball_.x / FP - 160, 0, 352);
  // Half the ball's height is taken off, so the view rises a little with a high ball. The limits
  // keep a 320 by 200 view within 672 by 848 pixels.
  const int ty = std::clamp((ball_.y - ball_.z / 2) / FP - 100, 0, 648);
  // Closes a sixth of the gap per tick: 60 pixels away moves 10. Gaps under 6 pixels round to no
  // movement, which keeps the view steady.
  cameraX_ = std::clamp(cameraX_ + (tx - cameraX_) / 6, 0, 352);
  cameraY_ = std::clamp(cameraY_ + (ty - cameraY_) / 6, 0, 648);
}

// The order is part of the rules: timers run down first, so values set in this tick are drawn in
// full; then velocities are chosen, the players move, the ball follows, goals are judged on its
// new position, and the camera comes last.
void MatchSim::Step() {
  ++tick_;
  for (Player& p : players_) {
    if (p.kickTimer > 0) --p.kickTimer;
    if (p.cooldown > 0) --p.cooldown;
    if (p.celebrate > 0) --p.celebrate;
    if (p.throwTimer > 0) --p.throwTimer;
  }
  UpdateOutfield();
  for (size_t i = 0; i < players_.size(); ++i) {
    if (players_[i].keeper) UpdateKeeper(static_cast<int>(i));
  }
  for (Player& p : players_) {
    p.x += p.vx;
    p.y += p.vy;
    if (p.vx != 0 || p.vy != 0) {
      ++p.runTicks;
      // A kick or dive keeps its own facing while its timer runs, even if the player is moving.
      if (p.kickTimer == 0 && p.diveTimer == 0)
        p.dir = DirectionOf(p.vx, p.vy, p.dir);
    } else {
      p.runTicks = 0;
      if (!p.keeper && p.kickTimer == 0) {
        p.dir = DirectionOf(ball_.x - p.x, ball_.y - p.y, p.dir);
      }
    }
  }
  UpdateBall();
  CheckGoal();
  UpdateCamera();
}

int MatchSim::SpriteFor(const Player& p) const {
  const bool moving = p.vx != 0 || p.vy != 0;
  const int phase = moving ? kRunCycle[(p.runTicks / 6) % 4] : 0;
  if (p.keeper) {
    const int base = kKeeperSprites[p.team];
    // Compares addresses, so p has to be an element of players_ and not a copy. The tests run from
    // hold to throw to dive, and the first match wins.
    if (ball_.holder >= 0 &&
        &players_[static_cast<size_t>(ball_.holder)] == &p) {
      return base + kKeeperHoldPose + p.dir;
    }
    if (p.throwTimer > 0) return base + kKeeperThrowPose + p.dir;
    if (p.diveTimer > 0) {
      const int facing = p.team == 0 ? 1 : 0;  // facing up, or down
      const int side = p.diveDir > 0 ? 0 : 1;
      const int stage = p.diveTimer > 26 ? 0 : 1;
      // Eight dive poses, by facing, then side, then stage. Team 0 diving left gives 4 + 2 +
      // stage, so 6 while the timer is above 26 and 7 afterwards.
      return base + kKeeperDivePose + facing * 4 + side * 2 + stage;
    }
    // A standing keeper is drawn facing up the pitch whatever p.dir holds.
    const int dir = moving ? p.dir : (p.team == 0 ? 0 : 4);
    return base +
           kStandRunPose[static_cast<size_t>(dir)][static_cast<size_t>(phase)];
  }
  const int base = kPlayerSprites[p.team] + kPlayerPoseCount * p.appearance;
  if (p.celebrate > 0) return base + kCelebratePose + (p.celebrate / 10) % 2;
  if (p.kickTimer > 0) {
    // A timer of 9 shows each of the three kick frames for three ticks; a dribble's 4 starts at
    // the last tick of the middle frame.
    const int frame = p.kickTimer > 6 ? 0 : (p.kickTimer > 3 ? 1 : 2);
    return base + kKickPose + p.dir * 3 + frame;
  }
  return base +
         kStandRunPose[static_cast<size_t>(p.dir)][static_cast<size_t>(phase)];
}

void MatchSim::AppendFrame(std::vector<uint32_t>& words) const {
  words.push_back(FrameStartWord(cameraX_, cameraY_));
  words.push_back(ScoreWord(score_[0], score_[1]));
  words.push_back(static_cast<uint32_t>(tick_));
  struct Item {
    int depth, number, x, y;
  };
  // Sprites are collected first and written after sorting, because players further down the screen
  // must cover those behind them.
  std::vector<Item> items;
  auto add = [&](int depth, int number, int px, int py) {
    const SpriteRecord& s = table_[static_cast<size_t>(number)];
    const int x = px - cameraX_ - s.centreX;
    const int y = py - cameraY_ - s.centreY;
    // Only what the screen shows goes into the stream.
    if (x + s.width <= 0 || x >= 320 || y + s.height <= 0 || y >= 200) return;
    items.push_back({depth, number, x, y});
  };
  for (const Player& p : players_) {
    add(p.y, SpriteFor(p), p.x / FP, p.y / FP);
  }
  const int zpx = ball_.z / FP;
  if (zpx >= 2) {
    // The shadow stays at the ball's ground position while the ball is drawn higher up. Its depth,
    // one pixel less, puts it beneath the ball.
    add(ball_.y - FP, kScoreFirstSprite + kBallShadow + std::min(3, zpx / 8),
        ball_.x / FP, ball_.y / FP);
  }
  // Near the ground the ball steps through eight rolling frames, one per 3 pixels of travel. From
  // 3 pixels up, a larger frame number is used for each 6 pixels of height, up to the fourth.
  const int ballSprite =
      zpx < 3 ? kScoreFirstSprite + kBallRoll + (ball_.roll / (3 * FP)) % 8
              : kScoreFirstSprite + kBallHigh + std::min(3, zpx / 6);
  add(ball_.y + (ball_.holder >= 0 ? FP : 0), ballSprite, ball_.x / FP,
      (ball_.y - ball_.z) / FP);
  // A stable sort keeps players at equal depth in index order, so the output doesn't depend on how
  // the library's sort treats ties.
  std::stable_sort(
      items.begin(), items.end(),
      [](const Item& a, const Item& b) { return a.depth < b.depth; });
  for (const Item& it : items)
    words.push_back(SpriteWord(it.number, it.x, it.y));
}

}  // namespace vokra::mkgame
