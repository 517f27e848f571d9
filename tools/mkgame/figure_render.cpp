/*
 * Turns a pose into capsules and ellipsoids and finds, for each canvas pixel, the surface nearest
 * the viewer along a ray. The pose stays in the figure's own frame; the facing direction is
 * applied to the rays and the light instead. The two Hit functions compete for one Hit record per
 * pixel, and the winner's Surface goes to the caller's colour function. The pose functions return
 * changed copies, so they can be chained before rendering. Outline and ground shadow follow once
 * all pixels are coloured, in that order.
 */
#include "mkgame/figure_render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace vokra::mkgame {
namespace {

Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vec3 Normalise(Vec3 a) {
  const double len = std::sqrt(Dot(a, a));
  // A vector with almost no length has no direction, so straight up stands in for it and avoids a
  // division by zero.
  return len > 1e-9 ? a * (1.0 / len) : Vec3{0, 0, 1};
}
Vec3 Lerp(Vec3 a, Vec3 b, double t) { return a + (b - a) * t; }

// A limb: a capsule whose radius runs from ra at a to rb at b.
struct Capsule {
  // The two ends may coincide, which makes a sphere; the hands are built that way.
  Vec3 a, b;
  double ra, rb;
  BodyPart part;
  int side;
};

struct Ellipsoid {
  Vec3 centre;
  Vec3 axis[3];  // orthonormal
  double radius[3];
  BodyPart part;
};

struct Hit {
  // Depth is the distance along the ray in multiples of its direction, which points toward the
  // viewer, so larger is nearer. Minus infinity lets any hit win and marks a pixel that met
  // nothing.
  double depth = -std::numeric_limits<double>::infinity();
  Surface surface{};
};

struct Ray {
  Vec3 origin, dir;
};

// Finds the point of the axis closest to the ray and treats the limb there as a sphere with the
// radius interpolated at that point. This keeps tapered limbs simple, and the normal points
// straight out from the axis point.
void HitCapsule(const Ray& ray, const Capsule& c, Hit& best) {
  const Vec3 v = c.b - c.a;
  const Vec3 w = ray.origin - c.a;
  const double aa = Dot(ray.dir, ray.dir);
  const double bb = Dot(ray.dir, v);
  const double cc = Dot(v, v);
  const double dd = Dot(ray.dir, w);
  const double ee = Dot(v, w);
  const double denom = aa * cc - bb * bb;
  // The denominator vanishes when the ray runs parallel to the axis or the capsule has no length;
  // end a is used then.
  double t = denom > 1e-9 ? (aa * ee - bb * dd) / denom : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  // Worked out from the clamped t, so that past an end of the limb the ray point is the one
  // closest to that end.
  const double lambda = (bb * t - dd) / aa;
  const Vec3 onRay = ray.origin + ray.dir * lambda;
  const Vec3 onAxis = c.a + v * t;
  const Vec3 gap = onRay - onAxis;
  const double dist2 = Dot(gap, gap);
  const double r = c.ra + (c.rb - c.ra) * t;
  if (dist2 > r * r) return;
  // Half the chord through the sphere is a length, while lambda counts in multiples of ray.dir,
  // which is not a unit vector. Adding it picks the side facing the viewer.
  const double lambdaHit = lambda + std::sqrt(r * r - dist2) / std::sqrt(aa);
  // On equal depth the earlier shape stays, so the order of the lists decides ties.
  if (lambdaHit <= best.depth) return;
  const Vec3 point = ray.origin + ray.dir * lambdaHit;
  best.depth = lambdaHit;
  best.surface.part = c.part;
  best.surface.side = c.side;
  best.surface.t = t;
  best.surface.local = point;
  best.surface.normalLocal = Normalise(point - onAxis);
}

// Scales space along the ellipsoid's axes until it is a unit sphere, then solves a quadratic for
// the ray. The scaling is linear, so lambda means the same in both spaces and can be compared with
// capsule depths.
void HitEllipsoid(const Ray& ray, const Ellipsoid& e, Hit& best) {
  Vec3 o, d;
  const Vec3 rel = ray.origin - e.centre;
  double* op[3] = {&o.x, &o.y, &o.z};
  double* dp[3] = {&d.x, &d.y, &d.z};
  for (int i = 0; i < 3; ++i) {
    *op[i] = Dot(rel, e.axis[i]) / e.radius[i];
    *dp[i] = Dot(ray.dir, e.axis[i]) / e.radius[i];
  }
  const double a = Dot(d, d);
  const double b = 2 * Dot(o, d);
  const double c = Dot(o, o) - 1;
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  // The larger root is the crossing on the viewer's side.
  const double lambda = (-b + std::sqrt(disc)) / (2 * a);
  if (lambda <= best.depth) return;
  const Vec3 unit = o + d * lambda;
  // The second division by the radius is needed because a normal does not scale like a point;
  // without it, flattened shapes would be lit wrongly.
  Vec3 normal = e.axis[0] * (unit.x / e.radius[0]) +
                e.axis[1] * (unit.y / e.radius[1]) +
                e.axis[2] * (unit.z / e.radius[2]);
  best.depth = lambda;
  best.surface.part = e.part;
  best.surface.side = -1;
  best.surface.t = 0.5 + 0.5 * unit.z;  // 0 at the bottom, 1 at the top
  best.surface.local = ray.origin + ray.dir * lambda;
  best.surface.normalLocal = Normalise(normal);
}

Vec3 RotateVector(Vec3 p, Vec3 axis, double radians) {
  // Rodrigues' formula about a unit axis.
  const double c = std::cos(radians);
  const double s = std::sin(radians);
  return p * c + Cross(axis, p) * s + axis * (Dot(axis, p) * (1 - c));
}

// Applies f to each joint, the ball point and both ends of each prop. A point added to Pose must
// be added here too, or it stays behind when the figure is turned or lifted.
template <typename F>
Pose MapJoints(const Pose& pose, F f) {
  Pose out = pose;
  for (Vec3* p : {&out.pelvis, &out.chest, &out.neck, &out.head, &out.ballAt}) {
    *p = f(*p);
  }
  for (Prop& prop : out.props) {
    prop.a = f(prop.a);
    prop.b = f(prop.b);
  }
  for (int s = 0; s < 2; ++s) {
    for (Vec3* p : {&out.hip[s], &out.knee[s], &out.ankle[s], &out.toe[s],
                    &out.shoulder[s], &out.elbow[s], &out.hand[s]}) {
      *p = f(*p);
    }
  }
  return out;
}

}  // namespace

// The ground is at z = 0. With the default head radius the top is at 13.6 + 2.0 = 15.6 units,
// about 14 pixels at scale 0.9.
Pose StandingPose() {
  Pose p;
  p.pelvis = {0, 0, 7.0};
  p.chest = {0, 0, 10.9};
  p.neck = {0, 0.1, 11.6};
  p.head = {0, 0.15, 13.6};
  for (int s = 0; s < 2; ++s) {
    const double side = s == 0 ? -1.0 : 1.0;
    // A relaxed stance: the left foot a little ahead, so that the figure
    // doesn't shrink to a line when seen from the side.
    const double stride = s == 0 ? 0.7 : -0.5;
    p.hip[s] = {side * 1.05, 0, 6.6};
    p.knee[s] = {side * 1.1, 0.15 + stride * 0.5, 3.7};
    p.ankle[s] = {side * 1.15, stride, 0.85};
    p.toe[s] = {side * 1.15, stride + 1.3, 0.5};
    p.shoulder[s] = {side * 2.2, 0, 10.7};
    // The stride enters with the opposite sign to the legs, so the arm on the side of the leading
    // foot hangs further back.
    p.elbow[s] = {side * 2.55, -0.1 - stride * 0.4, 8.5};
    p.hand[s] = {side * 2.65, 0.35 - stride * 0.6, 6.7};
  }
  p.ballAt = {0, 2.5, 1.2};
  return p;
}

Pose SeatedPose() {
  Pose p = StandingPose();
  p.pelvis = {0, -0.3, 4.6};
  p.chest = {0, -0.4, 8.4};
  p.neck = {0, -0.3, 9.1};
  p.head = {0, -0.2, 11.1};
  for (int s = 0; s < 2; ++s) {
    const double side = s == 0 ? -1.0 : 1.0;
    p.hip[s] = {side * 1.05, 0, 4.2};
    p.knee[s] = {side * 1.15, 3.0, 4.3};
    p.ankle[s] = {side * 1.2, 3.4, 0.85};
    p.toe[s] = {side * 1.2, 4.6, 0.5};
    p.shoulder[s] = {side * 2.2, -0.4, 8.2};
    p.elbow[s] = {side * 2.5, 0.6, 6.2};
    p.hand[s] = {side * 1.8, 2.2, 4.9};
  }
  // The seat's top is at 3.2 + 1.0 = 4.2, the height of the hip joints.
  p.props.push_back({{-3.2, -0.4, 3.2}, {3.2, -0.4, 3.2}, 1.0, 0});
  return p;
}

// A positive angle tips the figure to its own right: a quarter turn about the ground point takes
// the standing head from (0, 0.15, 13.6) to (13.6, 0.15, 0).
Pose RotateAboutForward(const Pose& pose, double radians, const Vec3& pivot) {
  return MapJoints(pose, [&](Vec3 p) {
    return pivot + RotateVector(p - pivot, {0, 1, 0}, radians);
  });
}

// A positive angle tips the figure backward, so a fall forward needs a negative one.
Pose RotateAboutRight(const Pose& pose, double radians, const Vec3& pivot) {
  return MapJoints(pose, [&](Vec3 p) {
    return pivot + RotateVector(p - pivot, {1, 0, 0}, radians);
  });
}

// Only the figure rises; RenderFigure places the shadow by the hot spot, so it stays on the
// ground.
Pose Lift(const Pose& pose, double dz) {
  return MapJoints(pose, [&](Vec3 p) { return p + Vec3{0, 0, dz}; });
}

void RenderFigure(SpriteCanvas& canvas, int hotX, int hotY, int direction,
                  const Pose& pose, const FigureShape& shape,
                  const Colouring& colouring) {
  const double angle = direction * std::numbers::pi / 4;
  // The figure's right and forward directions on the ground (x across the
  // screen, y toward the viewer).
  const Vec3 right{std::cos(angle), std::sin(angle), 0};
  // Direction 0 gives (0, -1), away from the viewer and up the screen; direction 2 gives (1, 0),
  // to the right of the screen.
  const Vec3 forward{std::sin(angle), -std::cos(angle), 0};
  auto toLocal = [&](Vec3 w) {
    return Vec3{Dot(w, right), Dot(w, forward), w.z};
  };
  // Light from the upper left and a little toward the viewer.
  const Vec3 lightLocal = toLocal(Normalise({-0.55, 0.35, 0.75}));

  const double ls = shape.limbScale;
  std::vector<Capsule> capsules;
  for (int s = 0; s < 2; ++s) {
    capsules.push_back(
        {pose.hip[s], pose.knee[s], 0.85 * ls, 0.7 * ls, BodyPart::kThigh, s});
    capsules.push_back({pose.knee[s], pose.ankle[s], 0.66 * ls, 0.58 * ls,
                        BodyPart::kShin, s});
    capsules.push_back(
        {pose.ankle[s], pose.toe[s], 0.62 * ls, 0.55 * ls, BodyPart::kFoot, s});
    capsules.push_back({pose.shoulder[s], pose.elbow[s], 0.66 * ls, 0.58 * ls,
                        BodyPart::kUpperArm, s});
    capsules.push_back({pose.elbow[s], pose.hand[s], 0.56 * ls, 0.52 * ls,
                        BodyPart::kForearm, s});
    capsules.push_back(
        {pose.hand[s], pose.hand[s], 0.62 * ls, 0.62 * ls, BodyPart::kHand, s});
  }
  capsules.push_back({pose.chest, pose.head, 0.5, 0.5, BodyPart::kNeck, -1});

  const Vec3 torsoUp = Normalise(pose.chest - pose.pelvis);
  // The torso's own right: the line through the shoulders, kept square to
  // the spine.
  Vec3 torsoRight = pose.shoulder[1] - pose.shoulder[0];
  // Taking out the part along the spine makes the three axes perpendicular, as HitEllipsoid
  // requires, even when the shoulders are tilted.
  torsoRight = Normalise(torsoRight - torsoUp * Dot(torsoRight, torsoUp));
  const Vec3 torsoForward = Cross(torsoUp, torsoRight);
  const double torsoLength =
      std::sqrt(Dot(pose.chest - pose.pelvis, pose.chest - pose.pelvis));
  std::vector<Ellipsoid> ellipsoids;
  // Two overlapping ellipsoids make the trunk. Along the spine, with 0 at the pelvis and 1 at the
  // chest, this one covers 0.14 to 1.14 and the next -0.17 to 0.67.
  ellipsoids.push_back({Lerp(pose.pelvis, pose.chest, 0.64),
                        {torsoRight, torsoForward, torsoUp},
                        {shape.torsoWidth, shape.torsoDepth, 0.5 * torsoLength},
                        BodyPart::kTorso});
  ellipsoids.push_back(
      {Lerp(pose.pelvis, pose.chest, 0.25),
       {torsoRight, torsoForward, torsoUp},
       {0.86 * shape.torsoWidth, 0.95 * shape.torsoDepth, 0.42 * torsoLength},
       BodyPart::kTorso});
  // The shorts sit on the hips, square to the line through them.
  const Vec3 hipRight = Normalise(pose.hip[1] - pose.hip[0]);
  // The hip line need not be square to the spine, so the third axis below is rebuilt from the
  // other two rather than taken from torsoUp.
  const Vec3 hipForward = Normalise(Cross(torsoUp, hipRight));
  ellipsoids.push_back(
      {pose.pelvis - torsoUp * 0.55,
       {hipRight, hipForward, Cross(hipRight, hipForward)},
       {0.95 * shape.torsoWidth, 1.05 * shape.torsoDepth, 1.45},
       BodyPart::kShorts});
  ellipsoids.push_back(
      {pose.head,
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {shape.headRadius, shape.headRadius * 0.95, shape.headRadius},
       BodyPart::kHead});
  if (pose.ball) {
    ellipsoids.push_back({pose.ballAt,
                          {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                          {1.3, 1.3, 1.3},
                          BodyPart::kBall});
  }

  for (const Prop& prop : pose.props) {
    capsules.push_back(
        {prop.a, prop.b, prop.radius, prop.radius, BodyPart::kProp, prop.id});
  }

  // The view looks down at a slope of one in two: a ground point 2 units nearer the viewer is
  // drawn 1 unit lower, while heights keep their full length.
  const Vec3 viewLocal = toLocal({0, 2, 1});
  for (int py = 0; py < canvas.Height(); ++py) {
    for (int px = 0; px < canvas.Width(); ++px) {
      // Rays start at pixel centres on the upright plane through the hot spot. The row is
      // subtracted because screen rows run down while z runs up.
      const Vec3 originWorld{(px + 0.5 - hotX) / shape.scale, 0,
                             (hotY - (py + 0.5)) / shape.scale};
      const Ray ray{toLocal(originWorld), viewLocal};
      Hit best;
      for (const Capsule& c : capsules) HitCapsule(ray, c, best);
      for (const Ellipsoid& e : ellipsoids) HitEllipsoid(ray, e, best);
      if (!std::isfinite(best.depth)) continue;
      best.surface.light = Dot(best.surface.normalLocal, lightLocal);
      if (best.surface.part == BodyPart::kTorso) {
        // Torso coordinates for the kit patterns: across, forward, up.
        const Vec3 rel = best.surface.local - pose.pelvis;
        // Replaces the ellipsoid's own t with one scale for both trunk shapes, so a pattern runs
        // on across their seam. It can fall a little below 0 or above 1.
        best.surface.t = Dot(rel, torsoUp) / torsoLength;
        best.surface.local = {Dot(rel, torsoRight), Dot(rel, torsoForward),
                              best.surface.local.z};
      } else if (best.surface.part == BodyPart::kShorts) {
        const Vec3 rel = best.surface.local - pose.pelvis;
        best.surface.local = {Dot(rel, hipRight), Dot(rel, hipForward),
                              best.surface.local.z};
      }
      // A colour of 0 leaves the pixel as it was, and if that is empty the outline may fill it.
      const uint8_t v = colouring(best.surface);
      if (v != 0) canvas.Set(px, py, v);
    }
  }

  // Must come before the shadow, which would otherwise get an outline of its own.
  canvas.Outline(shape.outlineValue);
  if (shape.shadow) {
    // A flat shadow on the ground, thrown a little to the right.
    const double cx = hotX + 0.9, cy = hotY + 0.2;
    for (int py = hotY - 3; py <= hotY + 3; ++py) {
      for (int px = hotX - 6; px <= hotX + 7; ++px) {
        const double dx = (px + 0.5 - cx) / 3.6;
        const double dy = (py + 0.5 - cy) / 1.45;
        // Only empty pixels are filled, so the shadow lies under the figure and its outline. The
        // ellipse is measured in pixels and does not follow shape.scale.
        if (dx * dx + dy * dy <= 1.0 && canvas.At(px, py) == 0) {
          canvas.Set(px, py, shape.shadowValue);
        }
      }
    }
  }
}

}  // namespace vokra::mkgame
