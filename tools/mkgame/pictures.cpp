/*
 * Draws the demo's pictures as palette indices on a 320 by 200 canvas and packs each with a
 * palette into a named file. The picture functions paint from back to front, so the order of calls
 * decides what covers what. An index means nothing without its palette, so drawing code and
 * palette layout must change together; the stadium and crowd scenes share one layout. Random
 * detail comes from generators with fixed seeds, one per picture, so the output repeats and the
 * order of draws within a picture matters.
 */
#include "mkgame/pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

#include "formats/palettes.h"
#include "mkgame/font.h"
#include "mkgame/picture_file.h"
#include "mkgame/rng.h"

namespace vokra::mkgame {
namespace {

constexpr int W = kPictureWidth;
constexpr int H = kPictureHeight;
constexpr double kPi = std::numbers::pi;

// A canvas that ignores writes outside its edges and reads 0 there. The drawing functions rely on
// this to let clouds, boards and heads run off the picture.
class Image8 {
 public:
  Image8() : pixels_(kPicturePixels, 0) {}
  uint8_t At(int x, int y) const {
    if (x < 0 || y < 0 || x >= W || y >= H) return 0;
    return pixels_[static_cast<size_t>(y * W + x)];
  }
  void Set(int x, int y, int v) {
    if (x < 0 || y < 0 || x >= W || y >= H) return;
    pixels_[static_cast<size_t>(y * W + x)] = static_cast<uint8_t>(v);
  }
  void FillRect(int x, int y, int w, int h, int v) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Set(i, j, v);
    }
  }
  void FillEllipse(double cx, double cy, double rx, double ry, int v) {
    for (int y = static_cast<int>(cy - ry) - 1; y <= cy + ry + 1; ++y) {
      for (int x = static_cast<int>(cx - rx) - 1; x <= cx + rx + 1; ++x) {
        // Measures from the pixel's centre, hence the 0.5. The loops go one pixel beyond the
        // radius so that rounding can't clip the edge; both radii must be above zero.
        const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
        if (dx * dx + dy * dy <= 1.0) Set(x, y, v);
      }
    }
  }
  std::span<const uint8_t> Pixels() const { return pixels_; }

 private:
  std::vector<uint8_t> pixels_;
};

struct Rgb {
  double r, g, b;  // 0..63
};

void SetColour(Palette6& p, int index, Rgb c) {
  // Rounds and limits to the 6-bit range, so callers may pass fractions from a ramp.
  auto cut = [](double v) {
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 63L));
  };
  p[static_cast<size_t>(3 * index)] = cut(c.r);
  p[static_cast<size_t>(3 * index + 1)] = cut(c.g);
  p[static_cast<size_t>(3 * index + 2)] = cut(c.b);
}

// Both end colours are included, so the step is the difference over count - 1: 16 entries from 6
// to 46 rise by 40 / 15, making the second 8.67, stored as 9. A single entry takes the from colour
// and avoids dividing by zero.
void Ramp(Palette6& p, int first, int count, Rgb from, Rgb to) {
  for (int i = 0; i < count; ++i) {
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    SetColour(p, first + i,
              {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
               from.b + (to.b - from.b) * t});
  }
}

Palette6 StandardPalette6() {
  Palette6 p{};
  for (size_t i = 0; i < p.size(); ++i) {
    // Brings 8-bit values down to 6 bits: 255 becomes 63.
    p[i] = static_cast<uint8_t>(StandardPalette[i] / 4);
  }
  return p;
}

// Text in the game font's shapes, with a one-pixel dark shadow.
void DrawText(Image8& img, int x, int y, std::string_view text, bool big,
              int scale, int colour, int shadow) {
  // A negative shadow means none. The shadow goes first so that the letters cover it, and it is
  // offset by scale, which is one pixel only at scale 1.
  if (shadow >= 0) {
    LayoutFontText(text, big, scale, [&](int px, int py) {
      img.Set(x + px + scale, y + py + scale, shadow);
    });
  }
  LayoutFontText(text, big, scale,
                 [&](int px, int py) { img.Set(x + px, y + py, colour); });
}

// Runs the same layout with a callback that draws nothing, so measured and drawn widths agree.
int TextWidth(std::string_view text, bool big, int scale) {
  return LayoutFontText(text, big, scale, [](int, int) {});
}

// --- vokratitle.256 ---------------------------------------------------------

// Block letters with a bevel: light on the upper left edges, a ramp from
// top to bottom, dark on the lower right and a deep extruded shadow.
void BlockText(Image8& img, int x0, int y0, std::string_view text, int scale,
               int rampFirst, int rampCount) {
  const int tw = TextWidth(text, true, scale);
  const int th = 7 * scale;
  std::vector<uint8_t> mask(static_cast<size_t>((tw + 2) * (th + 2)), 0);
  // Outside the letters this reads 0, so the edge tests below also work at the border of the text.
  auto m = [&](int x, int y) -> uint8_t {
    if (x < 0 || y < 0 || x >= tw || y >= th) return 0;
    return mask[static_cast<size_t>(y * (tw + 2) + x)];
  };
  LayoutFontText(text, true, scale, [&](int x, int y) {
    mask[static_cast<size_t>(y * (tw + 2) + x)] = 1;
  });
  const int depth = std::max(2, scale / 2);
  // The extrusion, back to front.
  for (int d = depth; d >= 1; --d) {
    // Copies of the letters, shifted from far to near so that nearer ones cover the farther. At
    // depth 3 the farthest gets colour 3 and the next two 168 and 164.
    for (int y = 0; y < th; ++y) {
      for (int x = 0; x < tw; ++x) {
        if (m(x, y))
          img.Set(x0 + x + d, y0 + y + d, d == depth ? 3 : 160 + 4 * d);
      }
    }
  }
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      if (!m(x, y)) continue;
      // The ramp's last entry is at the top and its first at the bottom. At scale 6 there are 42
      // rows, so with 64 and 32 the top row gets 95 and row 41 gets 64.
      int v = rampFirst + (rampCount - 1) * (th - 1 - y) / (th - 1);
      // The upper left test comes first, so a pixel on both kinds of edge is drawn light.
      if (!m(x - 1, y) || !m(x, y - 1))
        v = 2;
      else if (!m(x + 1, y) || !m(x, y + 1))
        v = rampFirst;
      img.Set(x0 + x, y0 + y, v);
    }
  }
  // A black outline round the face and the extrusion.
  for (int y = -1; y <= th + depth; ++y) {
    for (int x = -1; x <= tw + depth; ++x) {
      const int px = x0 + x, py = y0 + y;
      const uint8_t here = img.At(px, py);
      // Pixels already in the outline colour, including the farthest extrusion layer, need no
      // second look.
      if (here == 3) continue;
      // A pixel counts as covered if it lies in the face or in one of its shifted copies; only
      // uncovered pixels can become outline.
      bool inside = m(x, y);
      for (int d = 1; d <= depth && !inside; ++d) inside = m(x - d, y - d);
      if (inside) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy) {
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          // Only the four direct neighbours count, which keeps the outline thin at corners.
          if (dx != 0 && dy != 0) continue;
          bool n = m(x + dx, y + dy);
          for (int d = 1; d <= depth && !n; ++d) n = m(x + dx - d, y + dy - d);
          near = n;
        }
      }
      if (near) img.Set(px, py, 3);
    }
  }
}

NamedFile TitlePicture() {
  Image8 img;
  // A night-blue sky over a dark pitch seen from above.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Runs from 36 in the top row to 49 in the bottom one, since 199 * 14 / 200 is 13.
      const int v = 32 + std::clamp(4 + y * 14 / H, 0, 31);
      img.Set(x, y, v);
    }
  }
  // Faint pitch markings in the background: halfway line and circle.
  for (int x = 0; x < W; ++x) {
    img.Set(x, 150, 48);
    img.Set(x, 151, 48);
  }
  // Half-degree steps move at most about 0.6 pixels on the wide radius of 70, so the ellipse has
  // no gaps.
  for (int a = 0; a < 720; ++a) {
    const double t = a * kPi / 360;
    const int x = static_cast<int>(std::lround(160 + 70 * std::cos(t)));
    const int y = static_cast<int>(std::lround(150 + 30 * std::sin(t)));
    img.Set(x, y, 48);
    img.Set(x, y + 1, 48);
  }
  // Stars.
  Rng rng(0x7171E);
  // Stars are limited to the upper 120 rows and drawn before the lettering, which covers any
  // beneath it.
  for (int i = 0; i < 90; ++i) {
    const int x = rng.Below(W), y = rng.Below(120);
    img.Set(x, y, rng.Below(4) == 0 ? 2 : 1);
  }
  // REPLAY MODE's menus cover the middle of the picture (rows 72 to 134
  // for the demo's lists): the lettering keeps above and below them.
  const int scale = 6;
  const int vw = TextWidth("VOKRA", true, scale);
  // The extra shift to the left is about half the extrusion's depth, 3 pixels here and 2 for the
  // smaller word, so that letters and extrusion together sit in the middle.
  BlockText(img, (W - vw) / 2 - 2, 18, "VOKRA", scale, 64, 32);
  const int ew = TextWidth("EDITOR", true, 3);
  BlockText(img, (W - ew) / 2 - 1, 140, "EDITOR", 3, 96, 32);
  const char* sub = "A PICTURE EDITOR FOR THE GAME'S GRAPHICS";
  DrawText(img, (W - TextWidth(sub, false, 1)) / 2, 170, sub, false, 1, 15, 8);
  const char* foot = "DEMO GAME DRAWN BY VOKRA-MKGAME";
  DrawText(img, (W - TextWidth(foot, false, 1)) / 2, 186, foot, false, 1, 108,
           3);
  return {"vokratitle.256", BuildPictureFile(img.Pixels(), StandardPalette6())};
}

// --- fill.256 ---------------------------------------------------------------

NamedFile FillPicture() {
  // Only values 0..31: the menus add a shade offset to pick one of the
  // palette's 32-colour ramps. A soft diagonal gradient, kept in the darker
  // two thirds so white text stays readable, with a gentle weave.
  Image8 img;
  Rng rng(0xF111);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Rises from 5 at the top left to 19 at the bottom right. The weave adds at most 1.2 either
      // way and the grain about half a step, so the values stay well inside 0 to 31.
      const double g = 5.0 + 9.0 * y / (H - 1) + 5.0 * x / (W - 1);
      const double weave =
          1.2 * std::sin(x * 0.35 + y * 0.2) * std::sin(y * 0.45 - x * 0.1);
      const double grain = (rng.Below(100) - 50) / 90.0;
      const int v = static_cast<int>(std::lround(g + weave + grain));
      img.Set(x, y, std::clamp(v, 0, 31));
    }
  }
  // In PICTURE MODE the raw values show through the picture's own palette:
  // give 0..31 a grey ramp so it looks like the texture it is.
  Palette6 pal = StandardPalette6();
  // Changes only this picture's own copy of the palette, not the colours the menus use.
  Ramp(pal, 0, 32, {4, 4, 6}, {60, 60, 63});
  SetColour(pal, 255, {63, 63, 63});
  return {"fill.256", BuildPictureFile(img.Pixels(), pal)};
}

// --- stad.256 ---------------------------------------------------------------

// Palette layout of the stadium scene.
constexpr int kSky = 0;        // 32: top to horizon
// Each of these constants is the first index of a run, and the runs don't overlap. Shades are
// added to them, so an offset past the run's length would land in the next group's colours.
constexpr int kConcrete = 32;  // 16 greys
constexpr int kShirts = 48;    // 16 crowd colours
constexpr int kSkin = 64;      // 8 skin tones, then 8 hair
constexpr int kGrassA = 80;    // 16: far to near
constexpr int kGrassB = 96;    // 16
constexpr int kWhite = 112;    // 8 line whites
constexpr int kAdvert = 120;   // 8 advertising colours
constexpr int kLamp = 128;     // 8 lamp yellows

// Day and sunset fill the same layout with different colours, so one set of drawing functions
// serves both. Only the sky is built differently, from two joined ramps at sunset.
Palette6 StadiumPalette(bool sunset) {
  Palette6 p{};
  if (sunset) {
    Ramp(p, kSky, 16, {22, 8, 30}, {50, 18, 30});
    Ramp(p, kSky + 16, 16, {56, 24, 22}, {63, 50, 20});
  } else {
    Ramp(p, kSky, 32, {14, 28, 52}, {44, 54, 63});
  }
  Ramp(p, kConcrete, 16, {6, 6, 8}, {46, 46, 48});
  const Rgb shirts[16] = {
      {60, 8, 8},   {8, 12, 56},  {60, 60, 60}, {58, 54, 8},
      {8, 40, 12},  {50, 24, 4},  {40, 8, 40},  {20, 40, 60},
      {60, 32, 40}, {12, 12, 12}, {44, 4, 4},   {4, 20, 40},
      {52, 52, 40}, {30, 50, 20}, {60, 40, 8},  {36, 36, 36}};
  for (int i = 0; i < 16; ++i) SetColour(p, kShirts + i, shirts[i]);
  Ramp(p, kSkin, 8, {24, 14, 8}, {60, 46, 36});
  Ramp(p, kSkin + 8, 8, {4, 3, 2}, {44, 34, 14});
  if (sunset) {
    Ramp(p, kGrassA, 16, {10, 14, 6}, {26, 36, 10});
    Ramp(p, kGrassB, 16, {12, 17, 7}, {30, 41, 12});
  } else {
    Ramp(p, kGrassA, 16, {12, 28, 6}, {22, 46, 8});
    Ramp(p, kGrassB, 16, {14, 32, 7}, {26, 52, 10});
  }
  Ramp(p, kWhite, 8, {44, 46, 44}, {63, 63, 63});
  const Rgb adverts[8] = {{56, 4, 4},  {63, 63, 63}, {4, 8, 44},   {63, 52, 4},
                          {4, 36, 12}, {10, 10, 10}, {50, 50, 52}, {63, 30, 4}};
  for (int i = 0; i < 8; ++i) SetColour(p, kAdvert + i, adverts[i]);
  Ramp(p, kLamp, 8, {50, 46, 24}, {63, 63, 52});
  SetColour(p, 255, {63, 63, 63});
  return p;
}

void DrawCrowd(Image8& img, int top, int bottom, Rng& rng, bool dim) {
  // Tiers of seats with a spectator in most of them: hair, a face, a shirt.
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < W; ++x) img.Set(x, y, kConcrete + (dim ? 2 : 4));
  }
  // Rows are 5 pixels high and one is drawn only if its ledge fits above bottom. Between 52 and
  // 108 that gives 11 rows, from 53 to 103.
  for (int row = top + 1; row + 4 < bottom; row += 5) {
    // Makes the ledges lighter toward the front: with those limits it is 0 for the first row and
    // 306 / 56 = 5 for the last.
    const int depth = (row - top) * 6 / std::max(1, bottom - top);
    img.FillRect(0, row + 4, W, 1, kConcrete + 6 + depth);
    for (int x = rng.Below(2); x + 2 < W; x += 3) {
      if (x % 64 >= 30 && x % 64 < 36) continue;  // an aisle
      if (rng.Below(9) == 0) continue;            // an empty seat
      const int shirt = kShirts + rng.Below(16);
      // The offset of 2 leaves room for the dimming, which would otherwise reach into the shirt
      // colours.
      const int skin = kSkin + 2 + rng.Below(6) - (dim ? 2 : 0);
      const int hair = kSkin + 8 + rng.Below(8);
      img.Set(x + 1, row, hair);
      img.Set(x, row + 1, skin);
      img.Set(x + 1, row + 1, skin);
      img.FillRect(x, row + 2, 3, 2, shirt);
      // The raised arm reaches into the ledge of the row behind, which is already drawn.
      if (rng.Below(14) == 0) img.Set(x + 1, row - 1, skin);  // an arm up
    }
  }
  // The aisles are painted last because a shirt is 3 pixels wide and one starting just before an
  // aisle spills into it. Two shades alternate every two rows to suggest steps.
  for (int x = 0; x < W; ++x) {
    if (x % 64 >= 30 && x % 64 < 36) {
      for (int y = top; y < bottom; ++y) {
        img.Set(x, y, kConcrete + 9 + (y / 2) % 2);
      }
    }
  }
}

void DrawFloodlight(Image8& img, int x, int top) {
  for (int y = top + 12; y < 96; ++y) {
    img.Set(x, y, kConcrete + 3);
    img.Set(x + 1, y, kConcrete + 7);
  }
  img.FillRect(x - 9, top, 20, 12, kConcrete + 1);
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 5; ++i) {
      // Fifteen lamps, 3 pixels square with a gap of one, fit inside the 20 by 12 panel; each
      // lower row is one shade darker.
      img.FillRect(x - 8 + i * 4, top + 1 + j * 4, 3, 3, kLamp + 7 - j);
    }
  }
}

void DrawPitchInPerspective(Image8& img, int horizon, bool sunset) {
  // Ground rows: distance falls off as 1/(y - vanishing point); stripes
  // alternate with that distance, lines are drawn in pitch coordinates.
  const double vanish = horizon - 60.0;
  for (int y = horizon; y < H; ++y) {
    // With the horizon at row 118 the vanishing row is 58, so the distance is 2400 / 60 = 40 at
    // the horizon and about 17 at the bottom row. The 60 rows between them keep the divisor from
    // reaching zero.
    const double dist = 2400.0 / (y - vanish);  // metres-ish from the camera
    const int shade =
        std::clamp(static_cast<int>((y - horizon) * 16 / (H - horizon)), 0, 15);
    for (int x = 0; x < W; ++x) {
      // The visible width shrinks with the distance: 40 units to each side at the horizon, about
      // 17 at the bottom.
      const double px = (x - W / 2.0) * dist / 160.0;  // across the pitch
      const double pz = dist - 14.0;                   // along it
      // floor keeps the stripes equally wide on both sides of zero, where a plain cast would make
      // one of double width.
      const bool stripeB = static_cast<int>(std::floor(pz / 5.0)) % 2 != 0;
      int v = (stripeB ? kGrassB : kGrassA) + shade;
      // Touch line, halfway line and the centre circle.
      const double lineW = 0.12 + dist * 0.004;
      const bool touch = std::abs(pz - 2.0) < lineW * 2 && std::abs(px) < 40;
      const bool halfway = std::abs(px) < lineW && pz > 2.0;
      const double r = std::hypot(px, pz - 12.0);
      const bool circle = std::abs(r - 9.15) < lineW * 1.5;
      if (touch || halfway || circle || (r < 0.35)) {
        // Lines fade toward the viewer: 7 at the horizon, 7 - 15 / 3 = 2 at the bottom. At sunset
        // the bottom value would be -1, so the clamp keeps it in the run of whites.
        v = kWhite + std::clamp(7 - shade / 3 - (sunset ? 3 : 0), 0, 7);
      }
      img.Set(x, y, v);
    }
  }
}

void DrawAdverts(Image8& img, int top, int rows) {
  const char* words[] = {"VOKRA", "EDITOR", "SPRITES", "PITCHES", "REPLAY"};
  int x = 0;
  int k = 0;
  // Fills the row with boards until the edge is passed; the last is cut off by the canvas. Words
  // repeat after five boards and colours after four, so the pairs don't repeat until the
  // twentieth.
  while (x < W) {
    const char* word = words[k % 5];
    const int face = kAdvert + (k % 4 == 1 ? 1 : (k % 4 == 3 ? 2 : 0));
    // The white board takes the first advert colour for its text and the others take white, so
    // text and board never share a colour.
    const int ink = face == kAdvert + 1 ? kAdvert : kAdvert + 1;
    const int tw = TextWidth(word, false, 1);
    const int bw = tw + 16;
    img.FillRect(x, top, bw, rows, face);
    img.FillRect(x + bw - 1, top, 1, rows, kAdvert + 5);
    DrawText(img, x + 8, top + (rows - 5) / 2, word, false, 1, ink, -1);
    x += bw;
    ++k;
  }
}

// The bands meet without gaps: sky to row 46, roof to 52, crowd to 108, adverts to 118, then the
// pitch. The floodlights come after the crowd so that their masts stand in front of it.
NamedFile StadiumPicture(bool sunset) {
  Image8 img;
  for (int y = 0; y < 46; ++y) {
    const int v = kSky + std::clamp(y * 32 / 46, 0, 31);
    for (int x = 0; x < W; ++x) img.Set(x, y, v);
  }
  Rng rng(sunset ? 0x5A5E7 : 0x57AD);
  if (sunset) {
    // A slightly darker ring round a bright disc. Its lower part is later hidden by the roof and
    // the stand.
    img.FillEllipse(232, 40, 16, 16, kLamp + 6);
    img.FillEllipse(232, 40, 13, 13, kLamp + 7);
  } else {
    for (int c = 0; c < 6; ++c) {
      // The clouds draw from the same generator as the crowd, so changing their number also
      // changes the spectators.
      const double cx = rng.Range(10, 310), cy = rng.Range(6, 30);
      for (int k = 0; k < 5; ++k) {
        img.FillEllipse(cx + k * 7 - 14, cy + (k % 2), 8, 4, kSky + 31);
      }
    }
  }
  // The roof of the far stand, its supports, then the crowd below it.
  img.FillRect(0, 46, W, 6, kConcrete + 2);
  img.FillRect(0, 46, W, 1, kConcrete + 12);
  for (int x = 8; x < W; x += 40) img.FillRect(x, 52, 2, 8, kConcrete + 1);
  DrawCrowd(img, 52, 108, rng, sunset);
  DrawFloodlight(img, 14, 12);
  DrawFloodlight(img, 304, 12);
  DrawAdverts(img, 108, 10);
  DrawPitchInPerspective(img, 118, sunset);
  const char* name = sunset ? "EVENING KICK-OFF" : "VOKRA STADIUM";
  DrawText(img, (W - TextWidth(name, true, 1)) / 2, 188, name, true, 1,
           kWhite + 7, kConcrete);
  // The palette must be built with the same flag as the drawing above.
  return {sunset ? "sunset.256" : "stad.256",
          BuildPictureFile(img.Pixels(), StadiumPalette(sunset))};
}

// --- crowd.256 --------------------------------------------------------------

NamedFile CrowdPicture() {
  // Close up behind a goal: big heads and scarves, two team colours.
  Palette6 pal = StadiumPalette(false);
  Image8 img;
  Rng rng(0xC40D);
  img.FillRect(0, 0, W, H, kConcrete + 1);
  // The rows are 22 pixels apart but the figures are taller, so each row partly covers the one
  // behind it.
  for (int row = 0; row < 9; ++row) {
    const int y = 8 + row * 22 - (row % 2) * 3;
    // Starts one column off the left edge and ends past the right one, so the shifted rows leave
    // no gap at the sides.
    for (int col = -1; col < 23; ++col) {
      const int x = col * 15 + (row % 2) * 7 + rng.Below(4);
      // Three columns of one team, then two of the other, moving over by one column every three
      // rows. Column -1 gives a negative remainder and counts as home in the first rows.
      const bool home = (col + row / 3) % 5 < 3;
      const int shirt = kShirts + (home ? (rng.Below(3) == 0 ? 2 : 0)
                                        : (rng.Below(3) == 0 ? 2 : 1));
      // Shirt, face, hair and eyes in this order, as each covers part of the one before.
      img.FillEllipse(x + 6, y + 20, 9, 8, shirt);
      const int skin = kSkin + 2 + rng.Below(6);
      img.FillEllipse(x + 6, y + 8, 5, 6, skin);
      img.FillEllipse(x + 6, y + 4, 5, 3, kSkin + 8 + rng.Below(8));
      img.Set(x + 4, y + 8, kSkin);
      img.Set(x + 8, y + 8, kSkin);
      if (rng.Below(4) == 0) {
        // A scarf held up: stripes in the team's colours.
        for (int i = 0; i < 16; ++i) {
          // Every third column sits one pixel higher, which gives the scarf a ragged edge; its
          // stripes are two columns wide.
          img.FillRect(x - 2 + i, y - 2 - (i % 3 == 0), 1, 3,
                       (i / 2) % 2 ? kShirts + 2 : shirt);
        }
      }
    }
  }
  const char* chant = "VO-KRA  VO-KRA";
  const int cw = TextWidth(chant, true, 2);
  // The banner is drawn after the crowd, over whoever stands there, and sized from the measured
  // text with 8 pixels to spare on either side.
  img.FillRect((W - cw) / 2 - 8, 78, cw + 16, 30, kAdvert);
  img.FillRect((W - cw) / 2 - 8, 78, cw + 16, 1, kAdvert + 1);
  img.FillRect((W - cw) / 2 - 8, 107, cw + 16, 1, kAdvert + 5);
  DrawText(img, (W - cw) / 2, 86, chant, true, 2, kWhite + 7, kAdvert + 5);
  return {"crowd.256", BuildPictureFile(img.Pixels(), pal)};
}

}  // namespace

// The pictures share no state, so one can be changed or moved without altering the others.
std::vector<NamedFile> BuildDemoPictures() {
  std::vector<NamedFile> out;
  out.push_back(StadiumPicture(false));
  out.push_back(TitlePicture());
  out.push_back(FillPicture());
  out.push_back(StadiumPicture(true));
  out.push_back(CrowdPicture());
  return out;
}

}  // namespace vokra::mkgame
