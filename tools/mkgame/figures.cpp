/*
 * Builds the player and goalkeeper sprite sets by rendering one posed figure at a time with a
 * colouring function. The renderer gets a Colouring that maps a Surface to a sprite value from its
 * body part, its position on that part and its light. The two Build functions differ in that
 * function and in their pose lists, but both fill a pre-sized vector by pose number. The finished
 * set is then appended several times, so a pose is rendered once however many copies the file
 * holds.
 */
#include "mkgame/figures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "mkgame/canvas.h"
#include "mkgame/figure_render.h"
#include "mkgame/poses.h"

namespace vokra::mkgame {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kCanvasW = 48;
constexpr int kCanvasH = 44;
// The same point goes to the renderer and to the crop, so a pose keeps its anchor whatever its
// cropped size.
constexpr int kHotX = 24;
constexpr int kHotY = 32;

uint8_t SkinValue(double light) {
  if (light > 0.5) return 6;
  if (light < -0.15) return 4;
  return 5;
}

// The values do not follow the light in numeric order: 12 is the shaded side, 9 the middle and 13
// the lit side, so they cannot be computed by stepping.
uint8_t HairValue(double light) {
  if (light > 0.45) return 13;
  if (light < -0.1) return 12;
  return 9;
}

// Decides from the surface normal alone, so the hairline does not move with the light. A normal of
// (0, -0.5, 0) is hair for kShort and kLong, but not for kShaved, which needs z above 0.72.
bool IsHair(const Surface& s, HairStyle style) {
  const Vec3& n = s.normalLocal;
  switch (style) {
    case HairStyle::kLong:
      return n.z > 0.42 || (n.y < -0.1 && n.z > -0.95);
    case HairStyle::kShaved:
      return n.z > 0.72 && n.y < 0.3;
    case HairStyle::kShort:
    default:
      return n.z > 0.5 || (n.y < -0.3 && n.z > -0.75);
  }
}

uint8_t ShirtValue(const Surface& s, const KitStyle& kit) {
  // Adding pi moves the range of atan2 to 0 .. 2 pi, so the sector numbers below are never
  // negative and their remainders stay usable.
  const double angle = std::atan2(s.local.y, s.local.x) + kPi;
  const double t = s.t;
  switch (kit.pattern) {
    case ShirtPattern::kPlain:
      return 10;
    case ShirtPattern::kVerticalStripes:
      // Ten sectors, an even number, let the colours alternate all the way round. A point at local
      // (0, 1) has angle 1.5 pi, which is sector 7, so it takes 11.
      return static_cast<int>(angle / (2 * kPi / 10)) % 2 ? 11 : 10;
    case ShirtPattern::kHoops:
      return static_cast<int>(t * 5.0) % 2 ? 11 : 10;
    case ShirtPattern::kHalves:
      return s.local.x < 0 ? 10 : 11;
    case ShirtPattern::kSash: {
      // The sash centre shifts with t: x is 0 at t = 0.55 and -1.17 at t = 1. Only x and t count,
      // so front and back carry the same band.
      const double d = s.local.x + (t - 0.55) * 2.6;
      return std::abs(d) < 0.75 ? 11 : 10;
    }
    case ShirtPattern::kPinstripes:
      return static_cast<int>(angle / (2 * kPi / 16)) % 3 == 0 ? 11 : 10;
    case ShirtPattern::kChequers:
      // One step in either the sector or the height band flips the parity: sector 3 in band 2 sums
      // to 5 and takes 11, sector 3 in band 1 takes 10.
      return (static_cast<int>(angle / (2 * kPi / 8)) +
              static_cast<int>(t * 4.0)) %
                     2
                 ? 11
                 : 10;
    case ShirtPattern::kYoke:
      return t > 0.72 ? 11 : 10;
    case ShirtPattern::kCentreStripe:
      return std::abs(s.local.x) < 0.7 ? 11 : 10;
  }
  return 10;
}

uint8_t PlayerColour(const Surface& s, const KitStyle& kit) {
  // Halved shirts ignore kit.sleeves and give each arm one of the two values that ShirtValue
  // splits the torso into.
  const uint8_t sleeve = kit.pattern == ShirtPattern::kHalves
                             ? (s.side == 0 ? 10 : 11)
                             : kit.sleeves;
  switch (s.part) {
    case BodyPart::kTorso:
      return ShirtValue(s, kit);
    case BodyPart::kShorts:
      if (kit.shortsStripe && std::abs(s.local.x) > 1.45) return 2;
      return 14;
    case BodyPart::kThigh:
      return s.t < 0.45 ? 14 : SkinValue(s.light);
    case BodyPart::kShin:
      // The skin test comes first, then the hoop band, and what remains is plain sock.
      if (s.t < 0.16) return SkinValue(s.light);
      if (kit.sockHoops && s.t > 0.34 && s.t < 0.56) return 11;
      return 15;
    case BodyPart::kFoot:
      return 3;
    case BodyPart::kUpperArm:
      return (kit.longSleeves || s.t < 0.75) ? sleeve : SkinValue(s.light);
    case BodyPart::kForearm:
      return kit.longSleeves ? sleeve : SkinValue(s.light);
    case BodyPart::kHand:
    case BodyPart::kNeck:
      return SkinValue(s.light);
    case BodyPart::kHead:
      return IsHair(s, kit.hair) ? HairValue(s.light) : SkinValue(s.light);
    case BodyPart::kBall:
      return s.light > 0.2 ? 2 : 1;
    case BodyPart::kProp:
      return 1;
  }
  return 3;
}

// Goalkeepers keep their own kit in the values playback never recolours:
// a light grey jersey with a dark band, dark shorts, white socks and
// gloves.
uint8_t KeeperColour(const Surface& s) {
  switch (s.part) {
    case BodyPart::kTorso:
      return (s.t > 0.5 && s.t < 0.68) ? 8 : 1;
    case BodyPart::kUpperArm:
      return 1;
    case BodyPart::kForearm:
      return s.t > 0.7 ? 8 : 1;
    case BodyPart::kHand:
      return 2;
    case BodyPart::kShorts:
      return 8;
    case BodyPart::kThigh:
      return s.t < 0.45 ? 8 : SkinValue(s.light);
    case BodyPart::kShin:
      return s.t < 0.16 ? SkinValue(s.light) : 2;
    case BodyPart::kFoot:
      return 3;
    case BodyPart::kNeck:
      return SkinValue(s.light);
    case BodyPart::kHead:
      // No kit reaches this function, so the hair style is fixed here.
      return IsHair(s, HairStyle::kShort) ? HairValue(s.light)
                                          : SkinValue(s.light);
    case BodyPart::kBall:
      return s.light > 0.2 ? 2 : 1;
    case BodyPart::kProp:
      return 1;
  }
  return 3;
}

SpriteRecord Figure(int direction, const Pose& pose, const Colouring& colour) {
  SpriteCanvas canvas(kCanvasW, kCanvasH);
  RenderFigure(canvas, kHotX, kHotY, direction, pose, FigureShape{}, colour);
  return MakeCroppedSprite(canvas, kHotX, kHotY);
}

// The vector must already hold the 24 standing and running slots, since they are assigned by
// index. The order is not sequential: direction 1 standing goes to slot 22.
void AddStandRun(std::vector<SpriteRecord>& out, const Colouring& colour) {
  for (int dir = 0; dir < 8; ++dir) {
    for (int phase = 0; phase < 3; ++phase) {
      out[static_cast<size_t>(kStandRunPose[dir][phase])] =
          Figure(dir, RunningPose(phase), colour);
    }
  }
}

}  // namespace

const KitStyle& TeamKit(int digit) {
  static const std::array<KitStyle, 10> kits = {{
      {},
      {ShirtPattern::kPlain, 11, false, false, false, HairStyle::kShort},
      {ShirtPattern::kHoops, 10, false, true, false, HairStyle::kLong},
      {ShirtPattern::kVerticalStripes, 11, false, false, true,
       HairStyle::kShort},
      {ShirtPattern::kHalves, 10, false, false, false, HairStyle::kShort},
      {ShirtPattern::kSash, 10, true, false, false, HairStyle::kShaved},
      {ShirtPattern::kPinstripes, 10, false, false, true, HairStyle::kLong},
      {ShirtPattern::kChequers, 11, false, true, false, HairStyle::kShort},
      {ShirtPattern::kYoke, 11, true, false, false, HairStyle::kShaved},
      {ShirtPattern::kCentreStripe, 10, false, true, true, HairStyle::kLong},
  }};
  return kits[static_cast<size_t>(digit >= 1 && digit <= 9 ? digit : 1)];
}

std::vector<SpriteRecord> BuildTeamSprites(const KitStyle& kit) {
  const Colouring colour = [&kit](const Surface& s) {
    return PlayerColour(s, kit);
  };
  std::vector<SpriteRecord> poses(kPlayerPoseCount);
  AddStandRun(poses, colour);
  for (int dir = 0; dir < 8; ++dir) {
    for (int f = 0; f < 3; ++f) {
      // Frames of one direction are adjacent: direction 7, frame 2 lands on 24 + 21 + 2 = 47, just
      // before kSlidePose.
      poses[static_cast<size_t>(kKickPose + dir * 3 + f)] =
          Figure(dir, KickPose(f), colour);
    }
    for (int f = 0; f < 2; ++f) {
      poses[static_cast<size_t>(kSlidePose + dir * 2 + f)] =
          Figure(dir, SlidePose(f), colour);
      poses[static_cast<size_t>(kHeaderPose + dir * 2 + f)] =
          Figure(dir, HeaderPose(f), colour);
    }
    poses[static_cast<size_t>(kFallenPose + dir)] =
        Figure(dir, FallenPose(), colour);
    poses[static_cast<size_t>(kThrowInPose + dir)] =
        Figure(dir, ThrowInPose(), colour);
  }
  const int celebrateDir[5] = {4, 4, 3, 4, 0};
  for (int i = 0; i < 5; ++i) {
    poses[static_cast<size_t>(kCelebratePose + i)] =
        Figure(celebrateDir[i], CelebratePose(i), colour);
  }
  std::vector<SpriteRecord> out;
  out.reserve(kTeamSpriteCount);
  // Sprite n of copy k ends up at k * 101 + n, which makes 303 in all.
  for (int copy = 0; copy < 3; ++copy) {
    out.insert(out.end(), poses.begin(), poses.end());
  }
  return out;
}

std::vector<SpriteRecord> BuildGoalkeeperSprites() {
  const Colouring colour = [](const Surface& s) { return KeeperColour(s); };
  std::vector<SpriteRecord> poses(kKeeperPoseCount);
  AddStandRun(poses, colour);
  for (int dir = 0; dir < 8; ++dir) {
    poses[static_cast<size_t>(kKeeperReadyPose + dir)] =
        Figure(dir, KeeperReadyPose(), colour);
    poses[static_cast<size_t>(kKeeperHoldPose + dir)] =
        Figure(dir, KeeperHoldPose(), colour);
    poses[static_cast<size_t>(kKeeperThrowPose + dir)] =
        Figure(dir, KeeperThrowPose(), colour);
  }
  for (int facing = 0; facing < 2; ++facing) {
    const int dir = facing == 0 ? 4 : 0;
    for (int side = 0; side < 2; ++side) {
      for (int stage = 0; stage < 2; ++stage) {
        // Facing up, second side, second stage gives 32 + 4 + 2 + 1 = 39, the last slot before
        // kKeeperHoldPose.
        poses[static_cast<size_t>(kKeeperDivePose + facing * 4 + side * 2 +
                                  stage)] =
            Figure(dir, KeeperDivePose(dir, side == 0, stage), colour);
      }
    }
    poses[static_cast<size_t>(kKeeperReachPose + facing)] =
        Figure(dir, KeeperReachPose(), colour);
  }
  std::vector<SpriteRecord> out;
  out.reserve(kGoalkeeperSpriteCount);
  for (int copy = 0; copy < 2; ++copy) {
    out.insert(out.end(), poses.begin(), poses.end());
  }
  return out;
}

}  // namespace vokra::mkgame
