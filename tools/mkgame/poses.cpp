/*
 * Builds the body poses of players and keepers as joint positions, with x to the side, y forward
 * and z up. Each pose starts from StandingPose, overwrites the joints that differ and is returned
 * by value, so poses share no state. SetLeg and SetArm place limbs absolutely, while LeanTorso
 * shifts whatever is already there, so their order decides the result. Whole-body turns and lifts
 * come last, once the limbs are in place.
 */
#include "mkgame/poses.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vokra::mkgame {
namespace {

constexpr double kPi = std::numbers::pi;

}  // namespace

// The toe is derived from the ankle as a foot nearly flat and pointing forward. A pose that wants
// another foot angle has to set p.toe after this call, or it is overwritten.
void SetLeg(Pose& p, int s, Vec3 knee, Vec3 ankle) {
  p.knee[s] = knee;
  p.ankle[s] = ankle;
  p.toe[s] = {ankle.x, ankle.y + 1.25, ankle.z - 0.3};
}

void SetArm(Pose& p, int s, Vec3 elbow, Vec3 hand) {
  p.elbow[s] = elbow;
  p.hand[s] = hand;
}

// Adds to the current joints, so arms set earlier move along and arms set later stay where they
// are put. The upper joints travel further to bend the spine: forward 1.6 moves the chest 1.6, the
// neck 1.84 and the head 2.16. Pelvis, legs and ballAt are left alone.
void LeanTorso(Pose& p, double forward, double drop) {
  p.chest.y += forward;
  p.neck.y += forward * 1.15;
  p.head.y += forward * 1.35;
  p.chest.z -= drop;
  p.neck.z -= drop;
  p.head.z -= drop;
  for (int s = 0; s < 2; ++s) {
    p.shoulder[s].y += forward;
    p.shoulder[s].z -= drop;
    p.elbow[s].y += forward;
    p.elbow[s].z -= drop;
    p.hand[s].y += forward;
    p.hand[s].z -= drop;
  }
}

Pose RunningPose(int phase) {
  Pose p = StandingPose();
  if (phase == 0) return p;
  // Phase 1 brings leg 0 forward; any other nonzero phase brings leg 1 forward. Side 0 lies at
  // negative x, hence the sign in fx.
  const int front = phase == 1 ? 0 : 1;
  const int back = 1 - front;
  const double fx = front == 0 ? -1.0 : 1.0;
  const double bx = -fx;
  p.pelvis.z = 6.8;
  SetLeg(p, front, {fx * 1.0, 1.7, 3.9}, {fx * 1.0, 2.6, 0.9});
  SetLeg(p, back, {bx * 1.0, -0.8, 3.8}, {bx * 1.0, -2.7, 2.3});
  // Replaces the toe from SetLeg, which would be at y -1.45, z 2.0, so the trailing foot points
  // down.
  p.toe[back] = {bx * 1.0, -2.1, 1.2};
  // Arms swing against the legs, elbows bent.
  SetArm(p, front, {fx * 2.5, -1.1, 8.6}, {fx * 2.5, -1.4, 6.9});
  SetArm(p, back, {bx * 2.5, 1.1, 8.8}, {bx * 2.3, 2.2, 9.4});
  LeanTorso(p, 0.55);
  return p;
}

Pose KickPose(int frame) {
  Pose p = StandingPose();
  // The right foot kicks; the left one is planted beside the ball.
  SetLeg(p, 0, {-1.0, 0.5, 3.7}, {-1.1, 0.7, 0.85});
  SetArm(p, 0, {-3.0, 0.8, 9.0}, {-3.6, 1.8, 8.2});
  SetArm(p, 1, {3.0, -0.6, 9.0}, {3.6, -1.4, 8.0});
  // Leg 1 goes from behind the body (ankle y -3.1) through to the front (3.3), then up to z 4.4,
  // while the lean passes from forward to backward.
  switch (frame) {
    case 0:
      SetLeg(p, 1, {1.0, -1.3, 4.1}, {1.0, -3.1, 3.0});
      p.toe[1] = {1.0, -2.4, 2.1};
      LeanTorso(p, 0.6);
      break;
    case 1:
      SetLeg(p, 1, {1.0, 1.5, 4.2}, {1.0, 3.3, 1.5});
      p.toe[1] = {1.0, 4.6, 1.4};
      LeanTorso(p, 0.2);
      break;
    default:
      SetLeg(p, 1, {1.0, 2.3, 5.6}, {1.0, 4.0, 4.4});
      p.toe[1] = {1.0, 5.2, 4.8};
      LeanTorso(p, -0.6);
      break;
  }
  return p;
}

Pose SlidePose(int frame) {
  Pose p = StandingPose();
  // Lowers pelvis and hips together: the pelvis ends at z 3.4 in frame 0 and 2.0 otherwise.
  const double drop = frame == 0 ? 3.6 : 5.0;
  p.pelvis = {0, 0, 7.0 - drop};
  p.hip[0] = {-1.05, 0, 6.6 - drop};
  p.hip[1] = {1.05, 0, 6.6 - drop};
  const double back = frame == 0 ? -1.6 : -3.0;
  // The torso is placed outright instead of leaned. Set the chest first, because neck, head,
  // shoulders and arms read its height.
  p.chest = {0, back, 10.9 - drop - (frame == 0 ? 0.6 : 1.8)};
  p.neck = {0, back * 1.2, p.chest.z + 0.7};
  p.head = {0, back * 1.35, p.chest.z + 2.6};
  p.shoulder[0] = {-2.2, back, p.chest.z - 0.2};
  p.shoulder[1] = {2.2, back, p.chest.z - 0.2};
  // The right leg reaches for the ball along the ground.
  SetLeg(p, 1, {1.0, 2.2, 2.2}, {1.0, 4.4, 1.0});
  p.toe[1] = {1.0, 5.0, 2.0};
  SetLeg(p, 0, {-1.1, 1.0, 1.0}, {-1.1, -1.2, 0.7});
  // The max keeps the hand off the ground: with the chest at 4.1 it would sink to 0.1, so it stays
  // at 0.8.
  SetArm(p, 0, {-3.0, back - 0.8, p.chest.z - 2.0},
         {-3.2, back - 1.4, std::max(0.8, p.chest.z - 4.0)});
  SetArm(p, 1, {3.2, back + 0.8, p.chest.z + 0.8},
         {3.6, back + 1.6, p.chest.z + 2.2});
  return p;
}

Pose HeaderPose(int frame) {
  Pose p = StandingPose();
  SetLeg(p, 0, {-1.0, -0.4, 3.9}, {-1.0, -1.7, 1.5});
  SetLeg(p, 1, {1.0, -0.2, 3.8}, {1.0, -1.4, 1.2});
  if (frame == 0) {
    SetArm(p, 0, {-2.9, 0.3, 11.6}, {-3.1, 0.6, 13.2});
    SetArm(p, 1, {2.9, 0.3, 11.6}, {3.1, 0.6, 13.2});
    return Lift(p, 2.5);
  }
  SetArm(p, 0, {-2.8, -1.0, 9.2}, {-2.8, -2.2, 8.2});
  SetArm(p, 1, {2.8, -1.0, 9.2}, {2.8, -2.2, 8.2});
  // Comes after the arms, so the hands move from y -2.2 to -0.6.
  LeanTorso(p, 1.6, 0.4);
  return Lift(p, 3.0);
}

Pose FallenPose() {
  Pose p = StandingPose();
  SetArm(p, 0, {-2.6, 0.3, 12.6}, {-2.8, 0.4, 14.6});
  SetArm(p, 1, {2.6, 0.3, 12.6}, {2.8, 0.4, 14.6});
  // The turn pivots at height 7.0, and the lift of -5.7 then brings that pivot down to 1.3.
  p = RotateAboutRight(p, -kPi / 2, {0, 0, 7.0});
  return Lift(p, -7.0 + 1.3);
}

Pose ThrowInPose() {
  Pose p = StandingPose();
  SetLeg(p, 0, {-1.0, 1.0, 3.8}, {-1.0, 1.6, 0.85});
  SetArm(p, 0, {-1.9, -0.6, 13.2}, {-1.1, -0.9, 15.3});
  SetArm(p, 1, {1.9, -0.6, 13.2}, {1.1, -0.9, 15.3});
  p.ball = true;
  // The lean below does not carry the ball, so this is its final place.
  p.ballAt = {0, -1.0, 16.5};
  LeanTorso(p, -0.4);
  return p;
}

Pose CelebratePose(int which) {
  Pose p = StandingPose();
  switch (which) {
    case 0:
    case 4:
      SetArm(p, 0, {-2.8, 0, 12.8}, {-3.2, 0, 14.9});
      SetArm(p, 1, {2.8, 0, 12.8}, {3.2, 0, 14.9});
      return p;
    case 1:
      SetArm(p, 0, {-2.8, 0, 12.8}, {-3.2, 0, 14.9});
      SetArm(p, 1, {2.8, 0, 12.8}, {3.2, 0, 14.9});
      SetLeg(p, 0, {-1.1, -0.4, 3.9}, {-1.1, -1.8, 1.7});
      SetLeg(p, 1, {1.1, -0.4, 3.9}, {1.1, -1.8, 1.7});
      return Lift(p, 2.2);
    case 2:
      SetArm(p, 1, {2.7, 0.2, 12.9}, {2.9, 0.3, 15.0});
      SetArm(p, 0, {-2.6, 0.6, 8.6}, {-2.2, 1.6, 7.2});
      return p;
    default: {
      // On the knees, arms spread wide.
      p = StandingPose();
      p.pelvis.z = 4.3;
      p.hip[0].z = p.hip[1].z = 3.9;
      SetLeg(p, 0, {-1.1, 1.2, 0.75}, {-1.1, -1.8, 0.6});
      SetLeg(p, 1, {1.1, 1.2, 0.75}, {1.1, -1.8, 0.6});
      p.toe[0] = {-1.1, -2.9, 0.5};
      p.toe[1] = {1.1, -2.9, 0.5};
      // Leaning before the arms are set keeps the spread hands at z 10.3; the other order would
      // drop them by 2.7.
      LeanTorso(p, -0.5, 2.7);
      SetArm(p, 0, {-4.0, 0, 9.4}, {-5.6, 0.2, 10.3});
      SetArm(p, 1, {4.0, 0, 9.4}, {5.6, 0.2, 10.3});
      return p;
    }
  }
}

Pose KeeperReadyPose() {
  Pose p = StandingPose();
  p.pelvis.z = 6.0;
  p.hip[0] = {-1.2, 0, 5.7};
  p.hip[1] = {1.2, 0, 5.7};
  SetLeg(p, 0, {-1.7, 1.0, 3.3}, {-1.9, 0.1, 0.85});
  SetLeg(p, 1, {1.7, 1.0, 3.3}, {1.9, 0.1, 0.85});
  // The arms follow the lean here, so their coordinates are final.
  LeanTorso(p, 0.9, 1.1);
  SetArm(p, 0, {-2.8, 1.8, 7.6}, {-2.4, 3.0, 7.0});
  SetArm(p, 1, {2.8, 1.8, 7.6}, {2.4, 3.0, 7.0});
  return p;
}

Pose KeeperDivePose(int direction, bool toScreenRight, int stage) {
  Pose p = StandingPose();
  SetArm(p, 0, {-2.0, 0.3, 13.0}, {-1.6, 0.5, 15.2});
  SetArm(p, 1, {2.0, 0.3, 13.0}, {1.6, 0.5, 15.2});
  SetLeg(p, 0, {-1.0, 0, 3.7}, {-1.0, 0, 0.9});
  SetLeg(p, 1, {1.0, -0.3, 3.9}, {1.1, -0.9, 1.2});
  // The direction counts eighths of a turn. Direction 0 gives 1 and direction 4 gives -1, so a
  // body facing the other way rolls the opposite way to fall to the same screen side.
  const double rightX = std::cos(direction * kPi / 4);
  const double sign = (toScreenRight ? 1.0 : -1.0) * (rightX >= 0 ? 1.0 : -1.0);
  // Radians: about 49 degrees at stage 0, then about 83, almost level.
  const double tilt = stage == 0 ? 0.85 : 1.45;
  p = RotateAboutForward(p, sign * tilt, {0, 0, 2.0});
  return Lift(p, stage == 0 ? 0.6 : 1.8);
}

Pose KeeperHoldPose() {
  Pose p = StandingPose();
  SetArm(p, 0, {-2.6, 1.1, 9.0}, {-1.2, 2.1, 9.6});
  SetArm(p, 1, {2.6, 1.1, 9.0}, {1.2, 2.1, 9.6});
  p.ball = true;
  p.ballAt = {0, 2.4, 9.8};
  return p;
}

Pose KeeperThrowPose() {
  Pose p = StandingPose();
  SetLeg(p, 0, {-1.0, 1.2, 3.8}, {-1.0, 1.9, 0.85});
  SetArm(p, 1, {2.5, -0.9, 12.4}, {2.3, -1.9, 14.2});
  SetArm(p, 0, {-2.8, 1.3, 10.4}, {-2.9, 2.9, 10.9});
  p.ball = true;
  // Matches the hand of arm 1 after the lean, which takes it from y -1.9 to -2.4.
  p.ballAt = {2.3, -2.3, 15.6};
  LeanTorso(p, -0.5);
  return p;
}

Pose KeeperReachPose() {
  Pose p = StandingPose();
  SetArm(p, 0, {-2.5, 0.4, 13.0}, {-2.1, 0.8, 15.2});
  SetArm(p, 1, {2.5, 0.4, 13.0}, {2.1, 0.8, 15.2});
  return Lift(p, 1.0);
}

}  // namespace vokra::mkgame
