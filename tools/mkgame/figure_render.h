// Small human figures drawn by casting one ray per pixel through a few
// capsules and ellipsoids. The figure is posed in its own frame (r to its
// right, f forward, z up) and seen from above at an angle, so one pose gives
// all eight facing directions with consistent shapes.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "mkgame/canvas.h"

namespace vokra::mkgame {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Something a figure holds or sits on: a capsule, told apart by its id.
struct Prop {
  Vec3 a, b;
  double radius;
  int id;
};

// Joints in the figure's own frame; index 0 is the figure's left side.
struct Pose {
  Vec3 pelvis, chest, neck, head;
  Vec3 hip[2], knee[2], ankle[2], toe[2];
  Vec3 shoulder[2], elbow[2], hand[2];
  bool ball = false;  // a ball held at `ballAt`
  Vec3 ballAt;
  std::vector<Prop> props;
};

enum class BodyPart : uint8_t {
  kTorso,
  kShorts,
  kThigh,
  kShin,
  kFoot,
  kUpperArm,
  kForearm,
  kHand,
  kNeck,
  kHead,
  kBall,
  kProp,  // Surface::side holds the prop's id
};

// What a colour function learns about the surface a ray met.
struct Surface {
  BodyPart part;
  int side;    // 0 left, 1 right, -1 for parts in the middle
  double t;    // 0..1 along a limb from its upper joint
  Vec3 local;  // hit point in the figure's frame
  Vec3 normalLocal;
  double light;  // -1..1, lit from the upper left
};

using Colouring = std::function<uint8_t(const Surface&)>;

struct FigureShape {
  double headRadius = 2.0;
  double torsoWidth = 2.05;  // half-width across the chest
  double torsoDepth = 1.7;
  double limbScale = 1.0;
  double scale = 0.9;  // screen pixels per unit of the pose
  bool shadow = true;
  uint8_t outlineValue = 3;
  uint8_t shadowValue = 8;
};

// The standing pose everything else is made from.
Pose StandingPose();
// Sitting on a bench seat (a prop with id 0) with the hands on the thighs.
Pose SeatedPose();
// Turns the whole pose about the figure's forward axis (a dive to one side)
// or its right axis (falling forward), around the point `pivot`.
Pose RotateAboutForward(const Pose& pose, double radians, const Vec3& pivot);
Pose RotateAboutRight(const Pose& pose, double radians, const Vec3& pivot);
Pose Lift(const Pose& pose, double dz);

// Draws the figure facing `direction` (0 up the screen, 2 right, 4 down,
// 6 left; odd numbers between) with its ground point at (hotX, hotY) of the
// canvas, then outlines it and lays a ground shadow (values 3 and 8 unless
// the shape says otherwise).
void RenderFigure(SpriteCanvas& canvas, int hotX, int hotY, int direction,
                  const Pose& pose, const FigureShape& shape,
                  const Colouring& colouring);

}  // namespace vokra::mkgame
