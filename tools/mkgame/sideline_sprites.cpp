/*
 * Draws the people and objects around the pitch and returns them as one ordered list. People are
 * posed figures handed to the figure renderer, which asks a colour callback for the palette value
 * of each surface point; objects are painted directly on small canvases. Two palettes are in play:
 * sprites 30..93 use the values in pp, the others the standard ones, so helpers used for both take
 * a flag or the values themselves. The builder at the end fixes the order, and inserting a sprite
 * shifts the index of those after it.
 */
#include "mkgame/sideline_sprites.h"

#include <array>
#include <cmath>
#include <string_view>

#include "mkgame/canvas.h"
#include "mkgame/figure_render.h"
#include "mkgame/figures.h"
#include "mkgame/font.h"
#include "mkgame/poses.h"

namespace vokra::mkgame {
namespace {

// Large enough for a figure in any pose here; the result is cropped afterwards. The hot spot is
// the middle column, with 12 rows from it to the bottom edge.
constexpr int kCanvasW = 48;
constexpr int kCanvasH = 44;
constexpr int kHotX = 24;
constexpr int kHotY = 32;

// Values of the pitch-palette sprites, by the colour they show.
namespace pp {
constexpr uint8_t kBlack = 3;      // 202020
constexpr uint8_t kDark = 1;       // 505050
constexpr uint8_t kGrey = 2;       // 707070
constexpr uint8_t kMid = 6;        // 808080
constexpr uint8_t kMid2 = 7;       // 909090
constexpr uint8_t kLight = 8;      // A0A0A0
constexpr uint8_t kPale = 11;      // C0C0C0
constexpr uint8_t kPale2 = 12;     // D0D0D0
constexpr uint8_t kPale3 = 13;     // E0E0E0
constexpr uint8_t kWhite = 14;     // F0F0F0
constexpr uint8_t kRed = 4;        // F00000
constexpr uint8_t kRedLight = 15;  // FC4C4C
constexpr uint8_t kPink = 5;       // F07070
constexpr uint8_t kPinkPale = 10;  // F0B0B0
}  // namespace pp

// Three steps of skin in the standard palette. Light 0.2 gives the middle value 5.
uint8_t Skin(double light) {
  if (light > 0.5) return 6;
  if (light < -0.15) return 4;
  return 5;
}

// Hair covers the crown and the back of the head (y points forward). The -0.75 limit ends it above
// the nape, so the lowest part stays skin.
bool Hair(const Surface& s) {
  return s.normalLocal.z > 0.5 ||
         (s.normalLocal.y < -0.3 && s.normalLocal.z > -0.75);
}

// The clothes of someone at the side of the pitch.
struct Outfit {
  // The brace lists in BuildBenchSprites rely on this order. seat colours whatever prop the pose
  // carries, so for Crouching it is the camera and for WithFlag the flag.
  uint8_t top, trim, trousers, shoes, hair, seat;
  bool shorts = false;
  uint8_t socks = 3;
};

uint8_t OutfitColour(const Surface& s, const Outfit& o) {
  switch (s.part) {
    case BodyPart::kTorso:
      // A stripe down each side of the jacket.
      return std::abs(std::abs(s.local.x) - 1.5) < 0.3 ? o.trim : o.top;
    case BodyPart::kUpperArm:
      return o.top;
    case BodyPart::kForearm:
      // The last quarter of the forearm is the cuff.
      return s.t > 0.75 ? o.trim : o.top;
    case BodyPart::kShorts:
      return o.trousers;
    case BodyPart::kThigh:
      // With shorts, the first 45% of the thigh is cloth and the rest is skin. The shin below
      // continues with a little skin at the knee, up to 16%, before the sock starts.
      return (!o.shorts || s.t < 0.45) ? o.trousers : Skin(s.light);
    case BodyPart::kShin:
      if (o.shorts) return s.t < 0.16 ? Skin(s.light) : o.socks;
      return o.trousers;
    case BodyPart::kFoot:
      return o.shoes;
    case BodyPart::kHand:
    case BodyPart::kNeck:
      return Skin(s.light);
    case BodyPart::kHead:
      return Hair(s) ? o.hair : Skin(s.light);
    case BodyPart::kBall:
      return s.light > 0.2 ? 2 : 1;
    case BodyPart::kProp:
      return o.seat;
  }
  // Reached only for a part that has no case above.
  return 3;
}

// The same clothes for the pitch-palette sprites, whose skin and hair need
// values of that palette too.
uint8_t PitchOutfitColour(const Surface& s, const Outfit& o) {
  // Handles just the parts whose colour comes from skin or hair and leaves clothes, shoes and
  // props to OutfitColour. That works because the outfit itself already holds pitch-palette
  // values.
  switch (s.part) {
    case BodyPart::kHand:
    case BodyPart::kNeck:
      return s.light > 0.4 ? pp::kPinkPale : pp::kPink;
    case BodyPart::kHead:
      if (Hair(s)) return o.hair;
      return s.light > 0.4 ? pp::kPinkPale : pp::kPink;
    case BodyPart::kThigh:
    case BodyPart::kShin:
      if (o.shorts && s.t > 0.45) return pp::kPink;
      return OutfitColour(s, o);
    default:
      return OutfitColour(s, o);
  }
}

// pitchPalette has to match the outfit's values: it switches the outline, the ground shadow and
// the skin together, but it doesn't convert the outfit. The same hot spot goes to the renderer and
// to the cropping, so a figure stays anchored to one point however much is cropped away.
SpriteRecord Person(int direction, const Pose& pose, const Outfit& outfit,
                    bool pitchPalette, bool shadow = true) {
  SpriteCanvas canvas(kCanvasW, kCanvasH);
  FigureShape shape;
  shape.shadow = shadow;
  if (pitchPalette) {
    shape.outlineValue = pp::kBlack;
    shape.shadowValue = pp::kDark;
  }
  RenderFigure(canvas, kHotX, kHotY, direction, pose, shape,
               [&](const Surface& s) {
                 return pitchPalette ? PitchOutfitColour(s, outfit)
                                     : OutfitColour(s, outfit);
               });
  return MakeCroppedSprite(canvas, kHotX, kHotY);
}

Pose SeatedLeaning() {
  Pose p = SeatedPose();
  // The lean comes first. The arms are then set at fixed points in the figure's frame, so the
  // hands end up there whatever the lean did to them.
  LeanTorso(p, 1.3, 0.4);
  SetArm(p, 0, {-2.4, 2.0, 5.8}, {-1.4, 3.2, 4.7});
  SetArm(p, 1, {2.4, 2.0, 5.8}, {1.4, 3.2, 4.7});
  return p;
}

Pose SeatedCheering() {
  Pose p = SeatedPose();
  SetArm(p, 1, {2.7, -0.2, 10.3}, {2.9, 0, 12.4});
  SetArm(p, 0, {-2.7, -0.2, 10.3}, {-2.9, 0, 12.4});
  return p;
}

// Only the arm on side 1 changes; its hand is well forward (y 3.4) and a little above the elbow.
Pose Pointing() {
  Pose p = StandingPose();
  SetArm(p, 1, {3.0, 1.4, 10.8}, {3.4, 3.4, 11.2});
  return p;
}

Pose Crouching() {
  Pose p = StandingPose();
  // The pelvis and both hips come down together, and the torso is dropped by 3.2 below to stay
  // joined to them. Changing one height means changing all of them.
  p.pelvis.z = 3.6;
  p.hip[0] = {-1.05, 0, 3.3};
  p.hip[1] = {1.05, 0, 3.3};
  SetLeg(p, 0, {-1.2, 1.8, 2.2}, {-1.2, -0.2, 0.8});
  // This knee is almost on the ground with its ankle behind it, while the other knee is up: the
  // figure kneels on one leg.
  SetLeg(p, 1, {1.2, 1.5, 0.7}, {1.2, -1.2, 0.6});
  LeanTorso(p, 0.8, 3.2);
  SetArm(p, 0, {-2.4, 1.4, 6.6}, {-1.0, 2.4, 7.4});
  SetArm(p, 1, {2.4, 1.4, 6.6}, {1.0, 2.4, 7.4});
  // A camera held to the face, with its lens forward.
  p.props.push_back({{0, 1.9, 7.6}, {0, 3.4, 7.6}, 0.9, 1});
  return p;
}

// The raised flag belongs to a standing figure and the lowered one to a running stride. Sides
// count as in SetArm: 1 is the flag hand.
Pose WithFlag(bool raised) {
  Pose p = raised ? StandingPose() : RunningPose(1);
  if (raised) {
    SetArm(p, 1, {2.8, 0.2, 12.6}, {3.0, 0.3, 14.6});
    // The staff starts just below the hand at z 14.6, so it looks gripped. These points are fixed
    // numbers and must be moved along with the arm above.
    p.props.push_back({{3.0, 0.3, 14.2}, {3.0, 0.3, 18.0}, 0.35, 1});
    p.props.push_back({{3.3, 0.3, 17.6}, {5.0, 0.3, 17.0}, 0.9, 2});
  } else {
    // Here the staff is derived from the hand the running pose gives, trailing down and back, so
    // it follows if that pose changes.
    p.props.push_back(
        {p.hand[1],
         {p.hand[1].x + 0.2, p.hand[1].y - 1.8, p.hand[1].z - 3.0},
         0.35,
         1});
  }
  return p;
}

// --- pitch-palette objects ------------------------------------------------

// A goal seen from the pitch and above: posts and bar in front, the net
// falling away behind.
SpriteRecord Goal(bool topEnd, int bulge) {
  constexpr int w = 62, h = 30;
  SpriteCanvas c(w, h);
  // The two views share one drawing with different rows. At the top end the back frame lies above
  // the front posts (2 against 10); at the other end it lies below them (29 against 20).
  const int frontTop = topEnd ? 10 : 2;
  const int frontBottom = topEnd ? 28 : 20;
  const int backTop = topEnd ? 2 : 14;
  const int backBottom = topEnd ? 18 : 29;
  // The net: a grid between the back frame and the front posts.
  for (int y = std::min(backTop, frontTop);
       y <= std::max(backBottom, frontBottom); ++y) {
    for (int x = 3; x < w - 3; ++x) {
      const int sag = bulge > 0 && std::abs(x - w / 2) < 10 ? bulge : 0;
      const bool inside = topEnd ? (y >= backTop - sag && y <= frontBottom)
                                 : (y >= frontTop && y <= backBottom + sag);
      if (!inside) continue;
      // Every third column and every third row is painted, which leaves holes of 2 by 2 pixels.
      if ((x % 3 == 0) || (y % 3 == 0)) c.Set(x, y, pp::kLight);
    }
  }
  // Back frame.
  c.HLine(5, w - 6, topEnd ? backTop : backBottom, pp::kMid);
  // Posts and crossbar, white with a shaded side.
  c.FillRect(2, frontTop, 3, frontBottom - frontTop + 1, pp::kWhite);
  c.FillRect(w - 5, frontTop, 3, frontBottom - frontTop + 1, pp::kWhite);
  c.VLine(4, frontTop, frontBottom, pp::kPale);
  c.VLine(w - 3, frontTop, frontBottom, pp::kPale);
  c.FillRect(2, frontTop, w - 4, 2, pp::kWhite);
  c.HLine(4, w - 5, frontTop + 1, pp::kPale2);
  c.Outline(pp::kBlack);
  // The hot spot is midway between the feet of the posts, not at the bottom of the canvas: the net
  // may reach lower.
  return MakeSprite(c, w / 2, frontBottom);
}

SpriteRecord CornerFlag(int frame, bool chequered) {
  SpriteCanvas c(12, 20);
  c.VLine(2, 1, 18, pp::kWhite);
  c.VLine(3, 1, 18, pp::kPale);
  const int wave[4] = {0, 1, 0, -1};
  for (int x = 0; x < 7; ++x) {
    // The three columns next to the pole stay still and the rest ripple. In frame 0 columns 3..5
    // drop by one and column 6 by none; frame 4 would repeat frame 0. The cloth starts at row 1 so
    // that a shift of -1 still lands on row 0.
    const int dy = (x >= 3 ? wave[(frame + x / 3) % 4] : 0);
    for (int y = 0; y < 5; ++y) {
      uint8_t v = (y < 2 || x > 3) ? pp::kRed : pp::kRedLight;
      // Replaces the plain red with squares of two by two pixels.
      if (chequered) v = ((x / 2) + (y / 2)) % 2 ? pp::kWhite : pp::kRed;
      c.Set(4 + x, 1 + y + dy, v);
    }
  }
  c.Outline(pp::kBlack);
  return MakeSprite(c, 3, 19);
}

// The text is drawn on a scratch canvas first, because the board's width depends on the width the
// layout returns. That canvas is 64 pixels wide, so longer text doesn't fit.
SpriteRecord AdvertBoard(std::string_view text, int style) {
  SpriteCanvas letters(64, 7);
  const int tw = LayoutFontText(text, true, 1,
                                [&](int x, int y) { letters.Set(x, y, 1); });
  const int w = tw + 12;
  SpriteCanvas c(w, 12);
  // An odd style is white on red and an even one red on white; styles 2 and 3 repeat the pair with
  // a frame line. The margin of 6 on either side keeps the letters clear of that frame.
  const uint8_t face = style % 2 ? pp::kRed : pp::kWhite;
  const uint8_t ink = style % 2 ? pp::kWhite : pp::kRed;
  c.FillRect(0, 0, w, 11, face);
  c.HLine(0, w - 1, 0, pp::kPale);
  c.HLine(0, w - 1, 10, pp::kGrey);
  c.HLine(0, w - 1, 11, pp::kBlack);
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < tw; ++x) {
      if (letters.At(x, y)) c.Set(6 + x, 2 + y, ink);
    }
  }
  if (style >= 2) {
    // A frame line inside the board's edge.
    c.HLine(2, w - 3, 1, ink);
    c.HLine(2, w - 3, 9, ink);
    c.VLine(2, 1, 9, ink);
    c.VLine(w - 3, 1, 9, ink);
  }
  return MakeSprite(c, w / 2, 11);
}

SpriteRecord Shelter(int view) {
  // The dug-out in the pitch palette: a curved clear roof over a bench.
  const int w = view < 2 ? 56 : 22;
  const int h = view < 2 ? 26 : 30;
  SpriteCanvas c(w, h);
  if (view < 2) {
    c.FillRect(1, 4, w - 2, h - 8, pp::kDark);
    for (int x = 1; x < w - 1; ++x) {
      // A parabola that is 3 at the middle and falls to 0 at the ends. The roof therefore starts
      // at row 1 in the centre and row 4 at the sides, which keeps row 0 free for the outline.
      const int arch =
          static_cast<int>(3 - 3 * std::pow((x - w / 2.0) / (w / 2.0), 2));
      c.VLine(x, 4 - arch, 8, pp::kPale2);
      if (x % 6 == 0) c.VLine(x, 4 - arch, h - 5, pp::kLight);
    }
    // The bench goes over the roof struts drawn in the loop, so it appears in front of them.
    c.FillRect(3, h - 9, w - 6, 3, view == 0 ? pp::kRed : pp::kMid2);
    c.HLine(3, w - 4, h - 9, pp::kRedLight);
    c.HLine(1, w - 2, h - 4, pp::kGrey);
  } else {
    c.FillRect(2, 2, w - 4, h - 6, pp::kDark);
    // The slanting front edge moves one pixel right every three rows, from column 2 at the top to
    // column 9 at row 25.
    for (int y = 2; y < h - 4; ++y) c.Set(2 + (y - 2) / 3, y, pp::kPale2);
    c.FillRect(6, h - 12, w - 10, 3, pp::kRed);
    c.HLine(2, w - 3, h - 4, pp::kGrey);
    if (view == 3) c.MirrorX();
  }
  c.Outline(pp::kBlack);
  return MakeSprite(c, w / 2, h - 1);
}

SpriteRecord Fence(int kind) {
  // Even kinds run across and odd kinds run down. Kinds 2 and 3 are the same pieces with the posts
  // moved by half their spacing of 8.
  const bool horizontal = kind % 2 == 0;
  SpriteCanvas c(horizontal ? 32 : 6, horizontal ? 10 : 32);
  if (horizontal) {
    c.HLine(0, 31, 1, pp::kPale2);
    c.HLine(0, 31, 5, pp::kLight);
    for (int x = 0; x < 32; x += 8)
      c.VLine(x + (kind == 2 ? 4 : 0), 0, 8, pp::kPale);
    c.HLine(0, 31, 8, pp::kGrey);
  } else {
    c.VLine(1, 0, 31, pp::kPale2);
    c.VLine(3, 0, 31, pp::kLight);
    for (int y = 0; y < 32; y += 8)
      c.HLine(0, 4, y + (kind == 3 ? 4 : 0), pp::kPale);
  }
  // Fences get no outline, and 32 is a whole number of post spacings, so pieces laid end to end
  // continue without a seam.
  return MakeSprite(c, c.Width() / 2, c.Height() - 1);
}

SpriteRecord Floodlight(int part) {
  SpriteCanvas c(20, 24);
  if (part == 0) {
    // The lamp frame at the top of the mast.
    c.FillRect(1, 1, 18, 10, pp::kDark);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) {
        // The extra pixel from the third lamp on spreads the row to fill the frame: the lamps
        // start at columns 2, 5, 9, 12 and 15.
        c.FillRect(2 + x * 3 + (x > 1 ? 1 : 0), 2 + y * 3, 2, 2, pp::kWhite);
      }
    }
    c.VLine(9, 11, 23, pp::kMid);
    c.VLine(10, 11, 23, pp::kLight);
  } else {
    // The mast keeps to columns 9 and 10, as under the lamps, so mast pieces can be stacked below
    // the lamp piece.
    c.VLine(9, 0, 23, pp::kMid);
    c.VLine(10, 0, 23, pp::kLight);
    for (int y = 2; y < 24; y += 6) {
      c.Line(6, y, 13, y + 5, pp::kGrey);
      c.Line(13, y, 6, y + 5, pp::kGrey);
    }
  }
  c.Outline(pp::kBlack);
  return MakeSprite(c, 10, 23);
}

SpriteRecord TvCamera(int direction) {
  SpriteCanvas c(18, 20);
  // Tripod legs, body and lens.
  c.Line(8, 10, 3, 19, pp::kGrey);
  c.Line(9, 10, 9, 19, pp::kGrey);
  c.Line(10, 10, 15, 19, pp::kGrey);
  c.FillRect(4, 4, 10, 6, pp::kMid);
  c.HLine(4, 13, 4, pp::kPale);
  c.FillRect(direction ? 1 : 13, 5, 4, 3, pp::kBlack);
  c.Set(direction ? 1 : 16, 6, pp::kPale3);
  c.FillRect(7, 2, 3, 2, pp::kRed);
  if (direction) c.MirrorX();
  c.Outline(pp::kBlack);
  return MakeSprite(c, 9, 19);
}

SpriteRecord Seats(int rowCount, uint8_t colour) {
  // Five pixels per row of seats, plus three to spare: two rows give a height of 13.
  SpriteCanvas c(34, rowCount * 5 + 3);
  for (int r = 0; r < rowCount; ++r) {
    for (int s = 0; s < 8; ++s) {
      const int x = 1 + s * 4, y = 1 + r * 5;
      c.FillRect(x, y, 3, 2, colour);
      c.FillRect(x, y + 2, 3, 1, pp::kGrey);
    }
    c.HLine(0, 33, r * 5 + 4, pp::kMid);
  }
  c.Outline(pp::kBlack);
  return MakeSprite(c, 17, c.Height() - 1);
}

SpriteRecord Stairs() {
  SpriteCanvas c(12, 22);
  for (int i = 0; i < 7; ++i) {
    c.FillRect(1, 1 + i * 3, 10, 2, i % 2 ? pp::kLight : pp::kPale);
    // A darker line under each step separates it from the next; the seventh falls on row 21, the
    // last one.
    c.HLine(1, 10, 3 + i * 3, pp::kGrey);
  }
  c.Outline(pp::kBlack);
  return MakeSprite(c, 6, 21);
}

SpriteRecord RoofPiece(int kind) {
  SpriteCanvas c(32, 12);
  c.FillRect(0, 1, 32, 9, pp::kMid);
  // kind is the column of the first rib. Ribs are 4 apart, so kinds 0..3 give different pieces
  // and, the width being 32, a piece continues into another of its kind.
  for (int x = kind; x < 32; x += 4) c.VLine(x, 1, 9, pp::kLight);
  c.HLine(0, 31, 1, pp::kPale2);
  c.HLine(0, 31, 10, pp::kBlack);
  return MakeSprite(c, 16, 11);
}

SpriteRecord Stretcher(bool pitchPalette, bool occupied) {
  SpriteCanvas c(26, 12);
  const uint8_t pole = pitchPalette ? pp::kPale : 1;
  const uint8_t canvasColour = pitchPalette ? pp::kWhite : 2;
  const uint8_t cross = pitchPalette ? pp::kRed : 10;
  c.HLine(0, 25, 3, pole);
  c.HLine(0, 25, 8, pole);
  c.FillRect(3, 4, 20, 4, canvasColour);
  c.FillRect(12, 4, 2, 4, cross);
  c.FillRect(10, 5, 6, 2, cross);
  // The body lies over the canvas and hides the cross completely, so only the empty stretcher
  // shows it.
  if (occupied) {
    c.FillRect(5, 4, 14, 4, pitchPalette ? pp::kRedLight : 10);
    c.FillEllipse(20, 5, 2, 2, pitchPalette ? pp::kPinkPale : 5);
  }
  c.Outline(pitchPalette ? pp::kBlack : 3);
  return MakeSprite(c, 13, 11);
}

SpriteRecord SmallThing(std::initializer_list<std::string_view> rows,
                        uint8_t outline) {
  // The first string sets the width, so the list must not be empty. The picture is drawn at (1, 1)
  // to leave a pixel on every side for the outline.
  SpriteCanvas c(static_cast<int>(rows.begin()->size()) + 2,
                 static_cast<int>(rows.size()) + 2);
  c.Stamp(1, 1, std::span<const std::string_view>(rows.begin(), rows.size()));
  c.Outline(outline);
  // Placed by the middle of the bottom row, so the object stands on its point.
  return MakeSprite(c, c.Width() / 2, c.Height() - 1);
}

// --- standard-palette dug-out -----------------------------------------------

SpriteRecord DugOut(int view) {
  const int w = view == 0 ? 64 : 40;
  const int h = view == 0 ? 28 : 22;
  SpriteCanvas c(w, h);
  // Back wall, roof and a row of blue seats.
  c.FillRect(1, 2, w - 2, h - 4, 7);
  for (int x = 1; x < w - 1; ++x) {
    c.Set(x, 2, 1);
    c.Set(x, 3, x % 4 == 0 ? 9 : 1);
  }
  for (int x = 2; x < w - 2; x += 5) c.VLine(x, 4, h - 4, 9);
  // The seats are painted after the wall's uprights, which would otherwise run across them.
  c.FillRect(3, h - 10, w - 6, 3, 11);
  c.HLine(3, w - 4, h - 10, 13);
  c.FillRect(3, h - 7, w - 6, 1, 8);
  c.HLine(1, w - 2, h - 3, 9);
  c.Outline(3);
  return MakeSprite(c, w / 2, h - 1);
}

SpriteRecord BenchSeats(int count, uint8_t colour) {
  SpriteCanvas c(count * 5 + 3, 9);
  for (int s = 0; s < count; ++s) {
    c.FillRect(1 + s * 5, 1, 4, 3, colour);
    // A light line along the top of the seat, over the fill just drawn: for the third seat,
    // columns 11..14 of row 1.
    c.HLine(1 + s * 5, 4 + s * 5, 1, 13);
    c.FillRect(1 + s * 5, 4, 4, 2, 9);
  }
  c.VLine(1, 6, 7, 8);
  c.VLine(count * 5 + 1, 6, 7, 8);
  c.Outline(3);
  return MakeSprite(c, c.Width() / 2, c.Height() - 1);
}

}  // namespace

// The group comments below give index ranges; keep them and the counts in step when adding a
// sprite.
std::vector<SpriteRecord> BuildBenchSprites() {
  std::vector<SpriteRecord> out;
  out.reserve(kBenchSpriteCount);
  const Outfit subsA{10, 2, 10, 3, 9, 11};
  const Outfit subsB{11, 2, 11, 3, 12, 11};
  const Outfit coach{8, 1, 8, 3, 1, 11};
  const Outfit physio{2, 10, 9, 3, 13, 11};
  // The facing directions of the seated people. The index of a substitute is team * 12 + place in
  // this list * 3 + pose, so the second team, facing 6 and cheering, is 12 + 3 + 2 = 17.
  const int seatDirs[4] = {2, 6, 4, 0};
  // 0..23: substitutes of both sides on the bench; 24..29: coach, physio.
  for (const Outfit& team : {subsA, subsB}) {
    for (int dir : seatDirs) {
      // Seated figures are drawn without a ground shadow; the standing ones further down keep the
      // default.
      out.push_back(Person(dir, SeatedPose(), team, false, false));
      out.push_back(Person(dir, SeatedLeaning(), team, false, false));
      out.push_back(Person(dir, SeatedCheering(), team, false, false));
    }
  }
  for (int dir : seatDirs)
    out.push_back(Person(dir, SeatedPose(), coach, false, false));
  out.push_back(Person(2, SeatedPose(), physio, false, false));
  out.push_back(Person(6, SeatedLeaning(), physio, false, false));

  // 30..93: drawn through the pitch palette.
  out.push_back(Goal(true, 0));
  out.push_back(Goal(false, 0));
  out.push_back(Goal(true, 1));
  out.push_back(Goal(true, 2));
  out.push_back(Goal(false, 1));
  out.push_back(Goal(false, 2));
  for (int f = 0; f < 4; ++f) out.push_back(CornerFlag(f, false));
  for (int f = 0; f < 4; ++f) out.push_back(CornerFlag(f, true));
  const char* adverts[8] = {"VOKRA",  "EDITOR", "PITCH", "SPRITE",
                            "REPLAY", "SCORE",  "GOAL",  "TEAM"};
  // i % 4 runs through the four board styles, so each appears twice among the eight boards.
  for (int i = 0; i < 8; ++i) out.push_back(AdvertBoard(adverts[i], i % 4));
  for (int v = 0; v < 4; ++v) out.push_back(Shelter(v));
  for (int k = 0; k < 4; ++k) out.push_back(Fence(k));
  out.push_back(Floodlight(0));
  out.push_back(Floodlight(1));
  out.push_back(TvCamera(0));
  out.push_back(TvCamera(1));
  out.push_back(Seats(2, pp::kRed));
  out.push_back(Seats(2, pp::kPale));
  out.push_back(Seats(3, pp::kRedLight));
  out.push_back(Seats(1, pp::kRed));
  out.push_back(Stairs());
  // Sprites 69..71. The rib offsets come in the order 0, 2, 1, so the index doesn't tell the
  // offset directly.
  out.push_back(RoofPiece(0));
  out.push_back(RoofPiece(2));
  out.push_back(RoofPiece(1));
  // These two outfits are written in pp values because their figures are drawn with pitchPalette
  // set. The photographer's last value is the colour of the camera.
  const Outfit steward{pp::kRed,   pp::kPale3, pp::kBlack,
                       pp::kBlack, pp::kGrey,  pp::kMid};
  const Outfit photographer{pp::kMid,   pp::kPale,  pp::kDark,
                            pp::kBlack, pp::kBlack, pp::kBlack};
  for (int dir = 0; dir < 8; ++dir) {
    out.push_back(Person(dir, StandingPose(), steward, true));
  }
  for (int dir = 0; dir < 8; ++dir) {
    out.push_back(Person(dir, Crouching(), photographer, true));
  }
  out.push_back(Stretcher(true, false));
  out.push_back(Stretcher(true, true));
  out.push_back(SmallThing({"ee", "cc", "cc", "cc"}, pp::kBlack));  // bottle
  out.push_back(SmallThing({".22.", "2ff2", "2ff2"}, pp::kBlack));  // kit bag
  out.push_back(SmallThing({"..4..", ".444.", ".eee.", "44444"},
                           pp::kBlack));  // cone
  out.push_back(SmallThing({"..f..", ".fff.", ".eee.", "fffff"},
                           pp::kBlack));  // cone

  // 94..154: the standard palette again.
  const Outfit referee{8, 3, 3, 3, 9, 1, true, 3};
  for (int dir = 0; dir < 8; ++dir) {
    for (int phase = 0; phase < 3; ++phase) {
      // Index 94 + dir * 3 + phase: direction 5 in its second stride is 94 + 15 + 2 = 111.
      out.push_back(Person(dir, RunningPose(phase), referee, false));
    }
  }
  // The value 10 in the seat place is the colour of the flag.
  const Outfit linesman{15, 3, 3, 3, 12, 10, true, 3};
  for (int dir = 0; dir < 8; ++dir) {
    // Lowered and raised flags alternate from sprite 118 on, so a raised one has an odd index: 119
    // + dir * 2.
    out.push_back(Person(dir, WithFlag(false), linesman, false));
    out.push_back(Person(dir, WithFlag(true), linesman, false));
  }
  // Sprites 134..137, in this order of directions and not in rising order.
  for (int dir : {4, 2, 6, 0})
    out.push_back(Person(dir, StandingPose(), coach, false));
  out.push_back(Person(2, Pointing(), coach, false));
  out.push_back(Person(6, Pointing(), coach, false));
  out.push_back(DugOut(0));
  out.push_back(DugOut(1));
  out.push_back(BenchSeats(6, 11));
  out.push_back(BenchSeats(6, 10));
  // Benches of two to five seats, sprites 144..147; the index minus 142 is the number of seats.
  for (int n = 2; n <= 5; ++n) out.push_back(BenchSeats(n, 11));
  out.push_back(SmallThing({"22", "bb", "bb", "bb"}, 3));  // bottle
  out.push_back(SmallThing({".11.", "1aa1", "1aa1"}, 3));  // kit bag
  out.push_back(SmallThing({"2222", "2222", "1111"}, 3));  // towel
  out.push_back(SmallThing({".2.2.", "22222", "2.2.2", ".222."}, 3));  // balls
  out.push_back(Stretcher(false, true));
  out.push_back(SmallThing({"2222", "2a22", "aaa2", "2a22"}, 3));  // first aid
  // Draws the same figure as sprite 134 again, as the last entry, 154.
  out.push_back(Person(4, StandingPose(), coach, false));
  return out;
}

}  // namespace vokra::mkgame
