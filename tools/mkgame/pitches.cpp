#include "mkgame/pitches.h"

#include <cmath>
#include <string>

#include "mkgame/pitch_files.h"
#include "mkgame/rng.h"

namespace vokra::mkgame {
namespace {

// Pitch palette indices. The grass and the surroundings use the nine
// entries the pitch types recolour, so every type changes them.
constexpr uint8_t kGrassA = 0;
constexpr uint8_t kGrassB = 7;
constexpr uint8_t kGrassC = 9;
constexpr uint8_t kLine = 78;
constexpr uint8_t kVerge = 79;
constexpr uint8_t kShade = 80;
constexpr uint8_t kDarkShade = 81;
constexpr uint8_t kTrackDark = 106;
constexpr uint8_t kTrack = 107;
// The goals are painted: fixed colours of the base palette.
constexpr uint8_t kPost = 2;        // white
constexpr uint8_t kPostShade = 33;  // grey 747474
constexpr uint8_t kNet = 17;        // light grey ACACAC
constexpr uint8_t kNetShadow = 3;   // black

// The grass runs this far beyond the lines before the surroundings start.
constexpr int kGrassLeft = 32;
constexpr int kGrassRight = 640;
constexpr int kGrassTop = 48;
constexpr int kGrassBottom = 816;

class PitchImage {
 public:
  PitchImage() : pixels_(kPitchImageWidth * kPitchImageHeight, 0) {}
  void Set(int x, int y, uint8_t v) {
    if (x < 0 || y < 0 || x >= kPitchImageWidth || y >= kPitchImageHeight) {
      return;
    }
    pixels_[static_cast<size_t>(y * kPitchImageWidth + x)] = v;
  }
  uint8_t At(int x, int y) const {
    return pixels_[static_cast<size_t>(y * kPitchImageWidth + x)];
  }
  void Rect(int x, int y, int w, int h, uint8_t v) {
    for (int j = y; j < y + h; ++j) {
      for (int i = x; i < x + w; ++i) Set(i, j, v);
    }
  }
  std::vector<uint8_t> Take() { return std::move(pixels_); }

 private:
  std::vector<uint8_t> pixels_;
};

// Grass shade at a pixel. Stripe edges fall on tile edges, and the speckle
// depends only on the position within a tile, so plain grass stays a few
// patterns.
uint8_t Grass(const PitchStyle& s, int x, int y) {
  const int bx = x / s.band, by = y / s.band;
  uint8_t base = kGrassA;
  switch (s.mowing) {
    case Mowing::kAcross:
    case Mowing::kWideAcross:
      base = by % 2 ? kGrassB : kGrassA;
      break;
    case Mowing::kAlong:
      base = bx % 2 ? kGrassB : kGrassA;
      break;
    case Mowing::kChequered:
      base = (bx + by) % 2 ? kGrassB : kGrassA;
      break;
    case Mowing::kThreeShades: {
      static constexpr uint8_t kCycle[4] = {kGrassA, kGrassB, kGrassC, kGrassB};
      base = kCycle[by % 4];
      break;
    }
    case Mowing::kWorn:
      // Faint stripes in a wide band pattern under the worn patches.
      base = (by % 4 == 1) ? kGrassB : kGrassA;
      break;
  }
  const uint32_t h =
      HashXY(static_cast<uint32_t>(x % kTile), static_cast<uint32_t>(y % kTile),
             static_cast<uint32_t>(base) + 1);
  const int density = s.mowing == Mowing::kWideAcross ? 14 : 22;
  if (h % density == 0) return base == kGrassC ? kGrassA : kGrassC;
  return base;
}

void Surroundings(PitchImage& img, const PitchStyle& s) {
  for (int y = 0; y < kPitchImageHeight; ++y) {
    for (int x = 0; x < kPitchImageWidth; ++x) {
      const bool grass = x >= kGrassLeft && x < kGrassRight && y >= kGrassTop &&
                         y < kGrassBottom;
      if (grass) {
        img.Set(x, y, Grass(s, x, y));
        continue;
      }
      // A track of fine gravel with a faint grain.
      const uint32_t h = HashXY(static_cast<uint32_t>(x % kTile),
                                static_cast<uint32_t>(y % kTile), 77);
      img.Set(x, y, h % 9 == 0 ? kTrackDark : kTrack);
    }
  }
  // A kerb where the grass meets the track.
  for (int x = kGrassLeft - 2; x < kGrassRight + 2; ++x) {
    img.Set(x, kGrassTop - 2, kVerge);
    img.Set(x, kGrassTop - 1, kShade);
    img.Set(x, kGrassBottom, kShade);
    img.Set(x, kGrassBottom + 1, kVerge);
  }
  for (int y = kGrassTop - 2; y < kGrassBottom + 2; ++y) {
    img.Set(kGrassLeft - 2, y, kVerge);
    img.Set(kGrassLeft - 1, y, kShade);
    img.Set(kGrassRight, y, kShade);
    img.Set(kGrassRight + 1, y, kVerge);
  }
}

void WornPatches(PitchImage& img) {
  // Bare, trodden ground in the goalmouths and round the centre spot.
  auto patch = [&](int cx, int cy, int rx, int ry) {
    for (int y = cy - ry; y <= cy + ry; ++y) {
      for (int x = cx - rx; x <= cx + rx; ++x) {
        const double dx = (x - cx) / static_cast<double>(rx);
        const double dy = (y - cy) / static_cast<double>(ry);
        const double d = dx * dx + dy * dy;
        if (d > 1.0) continue;
        const uint32_t h =
            HashXY(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 5);
        if (d < 0.45 || h % 3 != 0) {
          img.Set(x, y, d < 0.25 && h % 4 == 0 ? kDarkShade : kGrassC);
        }
      }
    }
  };
  patch(kCentreX, kFieldTop + 30, 64, 26);
  patch(kCentreX, kFieldBottom - 30, 64, 26);
  patch(kCentreX, kCentreY, 40, 22);
}

void Line(PitchImage& img, int x1, int y1, int x2, int y2) {
  // Two pixels wide: lines across are two rows, lines along two columns.
  if (y1 == y2) {
    for (int x = x1; x <= x2; ++x) {
      img.Set(x, y1, kLine);
      img.Set(x, y1 + 1, kLine);
    }
  } else {
    for (int y = y1; y <= y2; ++y) {
      img.Set(x1, y, kLine);
      img.Set(x1 + 1, y, kLine);
    }
  }
}

// Marks the ring between radius r and r + 2 round (cx, cy), where keep says
// so.
template <typename Keep>
void Ring(PitchImage& img, double cx, double cy, double r, Keep keep) {
  const int reach = static_cast<int>(r) + 3;
  for (int y = static_cast<int>(cy) - reach; y <= cy + reach; ++y) {
    for (int x = static_cast<int>(cx) - reach; x <= cx + reach; ++x) {
      const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      if (d >= r && d < r + 2.0 && keep(x, y)) img.Set(x, y, kLine);
    }
  }
}

void Markings(PitchImage& img) {
  const int l = kFieldLeft, r = kFieldRight - 2;
  const int t = kFieldTop, b = kFieldBottom - 2;
  Line(img, l, t, r + 1, t);
  Line(img, l, b, r + 1, b);
  Line(img, l, t, l, b + 1);
  Line(img, r, t, r, b + 1);
  Line(img, l, kCentreY - 1, r + 1, kCentreY - 1);
  Ring(img, kCentreX, kCentreY, 68, [](int, int) { return true; });
  Ring(img, kCentreX, kCentreY, 0, [](int, int) { return true; });
  for (int end = 0; end < 2; ++end) {
    const bool top = end == 0;
    // Penalty area, goal area, spot and arc.
    const int boxDepth = 124, smallDepth = 41;
    const int boxY = top ? t + boxDepth : b - boxDepth;
    const int smallY = top ? t + smallDepth : b - smallDepth;
    Line(img, 184, boxY, 487, boxY);
    Line(img, 184, top ? t : boxY, 184, top ? boxY : b + 1);
    Line(img, 486, top ? t : boxY, 486, top ? boxY : b + 1);
    Line(img, 267, smallY, 404, smallY);
    Line(img, 267, top ? t : smallY, 267, top ? smallY : b + 1);
    Line(img, 403, top ? t : smallY, 403, top ? smallY : b + 1);
    const int spotY = top ? t + 83 : b - 83 + 2;
    Ring(img, kCentreX, spotY, 0, [](int, int) { return true; });
    Ring(img, kCentreX, spotY, 68,
         [&](int, int y) { return top ? y > boxY + 1 : y < boxY; });
  }
  // Corner arcs.
  Ring(img, l + 1, t + 1, 8,
       [&](int x, int y) { return x > l + 1 && y > t + 1; });
  Ring(img, r + 1, t + 1, 8, [&](int x, int y) { return x < r && y > t + 1; });
  Ring(img, l + 1, b + 1, 8, [&](int x, int y) { return x > l + 1 && y < b; });
  Ring(img, r + 1, b + 1, 8, [&](int x, int y) { return x < r && y < b; });
}

// A goal seen from above and in front: the net lies on the ground behind
// the line and rises to the crossbar, which stands 18 pixels above it.
void Goal(PitchImage& img, bool top) {
  const int gl = kGoalLeft, gr = kGoalRight;
  const int lineY = top ? kFieldTop : kFieldBottom - 2;
  const int height = 18;
  const int depth = 16;
  if (top) {
    // Back of the net on the ground, then the roof up to the crossbar.
    const int backY = lineY - depth;
    const int barY = lineY - height;
    for (int y = backY - height / 2; y <= lineY; ++y) {
      for (int x = gl; x <= gr + 2; ++x) {
        if (y >= barY) continue;  // below the bar is the open goal mouth
        if ((x - gl) % 3 == 0 || (y - backY) % 3 == 0) img.Set(x, y, kNet);
      }
    }
    for (int x = gl; x <= gr + 2; ++x) img.Set(x, barY - 1, kNetShadow);
    for (int y = barY; y <= lineY + 1; ++y) {
      img.Rect(gl, y, 3, 1, kPost);
      img.Set(gl + 2, y, kPostShade);
      img.Rect(gr, y, 3, 1, kPost);
      img.Set(gr + 2, y, kPostShade);
    }
    img.Rect(gl, barY, gr - gl + 3, 2, kPost);
    img.Rect(gl + 2, barY + 2, gr - gl - 1, 1, kPostShade);
  } else {
    // The crossbar stands over the pitch in front of the line; the net
    // falls behind it to the ground below the line.
    const int barY = lineY - height;
    for (int y = barY; y <= lineY + depth; ++y) {
      for (int x = gl; x <= gr + 2; ++x) {
        if (y <= lineY + 1 && y > barY + 1) {
          // Looking through the net's roof at the goal mouth.
          if ((x - gl) % 4 == 0 && y % 4 == 0) img.Set(x, y, kNet);
          continue;
        }
        if ((x - gl) % 3 == 0 || (y - lineY) % 3 == 0) img.Set(x, y, kNet);
      }
    }
    for (int x = gl; x <= gr + 2; ++x)
      img.Set(x, lineY + depth + 1, kNetShadow);
    for (int y = barY; y <= lineY + 1; ++y) {
      img.Rect(gl, y, 3, 1, kPost);
      img.Set(gl + 2, y, kPostShade);
      img.Rect(gr, y, 3, 1, kPost);
      img.Set(gr + 2, y, kPostShade);
    }
    img.Rect(gl, barY, gr - gl + 3, 2, kPost);
    img.Rect(gl + 3, barY + 2, gr - gl - 3, 1, kNetShadow);
  }
}

constexpr PitchStyle kStyles[6] = {
    {Mowing::kAcross, 32},      {Mowing::kAlong, 32},
    {Mowing::kChequered, 64},   {Mowing::kWideAcross, 48},
    {Mowing::kThreeShades, 32}, {Mowing::kWorn, 32},
};

}  // namespace

std::vector<uint8_t> RenderPitchImage(const PitchStyle& style) {
  PitchImage img;
  Surroundings(img, style);
  if (style.mowing == Mowing::kWorn) WornPatches(img);
  Markings(img);
  Goal(img, true);
  Goal(img, false);
  return img.Take();
}

std::vector<NamedFile> BuildDemoPitches() {
  std::vector<NamedFile> out;
  for (int i = 0; i < 6; ++i) {
    PitchFiles files = TilePitch(RenderPitchImage(kStyles[i]));
    const std::string stem = "pitch" + std::to_string(i + 1);
    out.push_back({stem + ".dat", std::move(files.layout)});
    out.push_back({stem + ".blk", std::move(files.patterns)});
  }
  return out;
}

}  // namespace vokra::mkgame
