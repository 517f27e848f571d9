// Writes a GIF of synthetic frames for the tests and the size comparison:
// a 320x200 view following the ball over a tiled pitch, with players
// running about, a clock in the corner and a pause. The frames are made
// the same way on every machine.
//
//   gif_frames [--frames N] [--scale S] [--key K] [--plain] [--long-pause]
//              [--dump DIR] OUT
//
// --key       the transparent index for unchanged pixels, -1 for none
//             (default 255, which the scene never draws with)
// --plain     every frame whole and nothing keyed: the file a plain writer
//             makes of the same timeline, for an optimiser to start from
// --long-pause  each frame of the pause shown for 30 seconds, so that the
//             pause lasts longer than one GIF frame can
// --dump DIR  also the frames as DIR/frames.raw (width*height bytes each),
//             the palette as DIR/palette.raw (768 bytes) and the delays in
//             hundredths as DIR/delays.txt, one a line
//
// Prints the frames, the file's size and the time the writer took.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "formats/gif.h"

namespace {

using vokra::Rgb;

constexpr int kW = 320, kH = 200;
constexpr int kTile = 16;
constexpr int kPitchW = 42 * kTile, kPitchH = 53 * kTile;

enum Colour : uint8_t {
  kGrassDark = 1,
  kGrassLight,
  kGrassDot,
  kLine,
  kSkin,
  kHair,
  kRedShirt,
  kBlueShirt,
  kShorts,
  kSocks,
  kBall,
  kBallDot,
  kPanel,
  kDigit,
  kShadow,
};

std::vector<Rgb> ScenePalette() {
  // A whole game palette: the scene's colours first, then a ramp it never
  // uses, as the game's own palettes have.
  std::vector<Rgb> p(256);
  const Rgb used[] = {
      {0, 0, 0},       {24, 104, 24},   {40, 136, 32}, {16, 88, 16},
      {236, 236, 236}, {228, 168, 120}, {64, 32, 8},   {200, 24, 24},
      {24, 48, 200},   {250, 250, 250}, {180, 0, 0},   {255, 255, 255},
      {20, 20, 20},    {8, 8, 48},      {255, 220, 0}, {8, 64, 8}};
  for (size_t i = 0; i < std::size(used); ++i) p[i] = used[i];
  for (int i = 16; i < 256; ++i)
    p[static_cast<size_t>(i)] = {static_cast<uint8_t>(i),
                                 static_cast<uint8_t>(255 - i),
                                 static_cast<uint8_t>(i * 7)};
  return p;
}

// The pitch drawn once: stripes of two greens a tile row each, a sparse
// texture repeating every tile, the lines and the centre circle.
std::vector<uint8_t> Pitch() {
  std::vector<uint8_t> p(static_cast<size_t>(kPitchW) * kPitchH);
  for (int y = 0; y < kPitchH; ++y)
    for (int x = 0; x < kPitchW; ++x) {
      const bool light = (y / kTile) % 2 == 1;
      const int tx = x % kTile, ty = y % kTile;
      uint8_t v = light ? kGrassLight : kGrassDark;
      if ((tx * 5 + ty * 3) % 11 == 0 && (tx + ty) % 3 == 0) v = kGrassDot;
      p[static_cast<size_t>(y) * kPitchW + x] = v;
    }
  auto dot = [&](int x, int y) {
    if (x >= 0 && x < kPitchW && y >= 0 && y < kPitchH)
      p[static_cast<size_t>(y) * kPitchW + x] = kLine;
  };
  auto hline = [&](int x0, int x1, int y) {
    for (int x = x0; x <= x1; ++x) dot(x, y), dot(x, y + 1);
  };
  auto vline = [&](int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) dot(x, y), dot(x + 1, y);
  };
  const int left = 32, right = kPitchW - 34, top = 48, bottom = kPitchH - 50;
  hline(left, right, top);
  hline(left, right, bottom);
  vline(left, top, bottom);
  vline(right, top, bottom);
  const int midY = (top + bottom) / 2, midX = (left + right) / 2;
  hline(left, right, midY);
  for (int box = 0; box < 2; ++box) {
    const int y0 = box == 0 ? top : bottom - 128;
    const int y1 = box == 0 ? top + 128 : bottom;
    vline(midX - 160, y0, y1);
    vline(midX + 160, y0, y1);
    hline(midX - 160, midX + 160, box == 0 ? y1 : y0);
  }
  for (int a = 0; a < 2000; ++a) {
    const double t = a * 6.283185307179586 / 2000;
    const int r = 72;
    const int x = midX + static_cast<int>(r * std::cos(t));
    const int y = midY + static_cast<int>(r * std::sin(t));
    dot(x, y), dot(x + 1, y), dot(x, y + 1);
  }
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) dot(midX + dx, midY + dy);
  return p;
}

struct Mover {
  double x, y, tx, ty, speed;
  int team;
};

// The game's random numbers, the same on every machine (the standard
// distributions are not).
struct Random {
  std::mt19937 engine{1995};
  int Below(int n) {
    return static_cast<int>(engine() % static_cast<uint32_t>(n));
  }
};

void DrawPlayer(std::vector<uint8_t>& f, int px, int py, int team, int step) {
  // 10x16: hair, face, shirt with arms, shorts, legs apart or together.
  static const char* const kShape[16] = {
      "...HHHH...", "..HHHHHH..", "..SSSSSS..", "..SSSSSS..",
      "...SSSS...", ".TTTTTTTT.", "TTTTTTTTTT", "S.TTTTTT.S",
      "S.TTTTTT.S", "..TTTTTT..", "..PPPPPP..", "..PPPPPP..",
      "..SS..SS..", "..SS..SS..", "..CC..CC..", ".CCC..CCC."};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 10; ++x) {
      int sx = x;
      if (y >= 12 && step % 4 >= 2) sx = x < 5 ? std::min(x + 1, 4) : x - 1;
      const char c = kShape[y][sx];
      if (c == '.') continue;
      const int X = px + x, Y = py + y;
      if (X < 0 || X >= kW || Y < 0 || Y >= kH) continue;
      uint8_t v = kSkin;
      if (c == 'H') v = kHair;
      if (c == 'T') v = team == 0 ? kRedShirt : kBlueShirt;
      if (c == 'P') v = kShorts;
      if (c == 'C') v = kSocks;
      f[static_cast<size_t>(Y) * kW + X] = v;
    }
}

struct Scene {
  std::vector<Rgb> palette = ScenePalette();
  std::vector<std::vector<uint8_t>> frames;
  std::vector<uint16_t> delays;
};

Scene MakeScene(int count, bool longPause) {
  Scene s;
  const std::vector<uint8_t> pitch = Pitch();
  Random rng;
  std::vector<Mover> players;
  for (int i = 0; i < 16; ++i)
    players.push_back({200.0 + rng.Below(280), 250.0 + rng.Below(350), 0, 0,
                       0.6 + rng.Below(8) / 10.0, i % 2});
  for (Mover& m : players) m.tx = m.x, m.ty = m.y;
  double bx = kPitchW / 2.0, by = kPitchH / 2.0, bvx = 0, bvy = 0;
  double camX = bx - kW / 2.0, camY = by - kH / 2.0;
  int holder = 0;
  for (int t = 0; t < count; ++t) {
    // A pause of a second in the middle: the same picture again.
    const bool paused = t >= count / 2 && t < count / 2 + 50;
    if (!paused) {
      for (Mover& m : players) {
        if (rng.Below(40) == 0 ||
            (std::abs(m.x - m.tx) < 1 && std::abs(m.y - m.ty) < 1)) {
          m.tx = std::clamp(bx + rng.Below(240) - 120, 40.0, kPitchW - 50.0);
          m.ty = std::clamp(by + rng.Below(200) - 100, 50.0, kPitchH - 66.0);
        }
        const double dx = m.tx - m.x, dy = m.ty - m.y;
        const double d = std::max(1.0, std::abs(dx) + std::abs(dy));
        m.x += dx / d * m.speed, m.y += dy / d * m.speed;
      }
      Mover& h = players[static_cast<size_t>(holder)];
      const double hx = h.x + 5, hy = h.y + 15;
      if (std::abs(bvx) + std::abs(bvy) < 0.3) {
        // At the holder's feet until a pass.
        bx += (hx - bx) * 0.5, by += (hy - by) * 0.5;
        if (rng.Below(60) == 0) {
          holder = rng.Below(16);
          const Mover& to = players[static_cast<size_t>(holder)];
          bvx = (to.x + 5 - bx) / 30, bvy = (to.y + 15 - by) / 30;
        }
      } else {
        bx += bvx, by += bvy;
        bvx *= 0.97, bvy *= 0.97;
      }
      bx = std::clamp(bx, 8.0, kPitchW - 8.0);
      by = std::clamp(by, 8.0, kPitchH - 8.0);
      // The camera follows the ball at up to two pixels a frame.
      const double wantX = bx - kW / 2.0, wantY = by - kH / 2.0;
      camX += std::clamp(wantX - camX, -2.0, 2.0) * (rng.Below(5) ? 1 : 0.5);
      camY += std::clamp(wantY - camY, -2.0, 2.0);
      camX = std::clamp(camX, 0.0, static_cast<double>(kPitchW - kW));
      camY = std::clamp(camY, 0.0, static_cast<double>(kPitchH - kH));
    }
    const int cx = static_cast<int>(camX), cy = static_cast<int>(camY);
    const int still = paused ? count / 2 : t;
    std::vector<uint8_t> f(static_cast<size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
      std::copy_n(pitch.begin() + static_cast<long>((y + cy) * kPitchW + cx),
                  kW, f.begin() + static_cast<long>(y * kW));
    std::vector<const Mover*> order;
    for (const Mover& m : players) order.push_back(&m);
    std::sort(order.begin(), order.end(),
              [](const Mover* a, const Mover* b) { return a->y < b->y; });
    for (const Mover* m : order)
      DrawPlayer(f, static_cast<int>(m->x) - cx, static_cast<int>(m->y) - cy,
                 m->team, still / 3);
    const int ballX = static_cast<int>(bx) - cx,
              ballY = static_cast<int>(by) - cy;
    for (int y = -2; y < 2; ++y)
      for (int x = -2; x < 2; ++x) {
        const int X = ballX + x, Y = ballY + y;
        if (X < 0 || X >= kW || Y < 0 || Y >= kH) continue;
        f[static_cast<size_t>(Y) * kW + X] =
            (x + y + still) % 3 ? kBall : kBallDot;
      }
    // The clock: seconds of play as bars in a panel that never moves.
    const int seconds = still / 50;
    for (int y = 4; y < 14; ++y)
      for (int x = 4; x < 44; ++x) {
        const bool bar =
            y > 5 && y < 12 && (x - 6) % 6 < 4 && (x - 6) / 6 < seconds % 7 + 1;
        f[static_cast<size_t>(y) * kW + x] = bar ? kDigit : kPanel;
      }
    s.frames.push_back(std::move(f));
    s.delays.push_back(paused && longPause ? 3000 : 2);
  }
  return s;
}

// The same timeline as GifWriter's, every frame whole and nothing keyed.
std::vector<uint8_t> PlainGif(const Scene& s, int scale) {
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  vokra::AppendLe16(out, static_cast<uint16_t>(kW * scale));
  vokra::AppendLe16(out, static_cast<uint16_t>(kH * scale));
  out.insert(out.end(), {0xF7, 0, 0});
  for (const Rgb& c : s.palette) out.insert(out.end(), {c.r, c.g, c.b});
  const char* app = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
  out.insert(out.end(), app, app + 19);
  vokra::GifLzwEncoder lzw;
  std::vector<uint8_t> scaled;
  // Runs of equal frames as one, at most 65535 hundredths a frame.
  std::vector<std::pair<size_t, uint32_t>> shown;
  for (size_t i = 0; i < s.frames.size(); ++i) {
    if (shown.empty() || s.frames[shown.back().first] != s.frames[i]) {
      shown.push_back({i, s.delays[i]});
      continue;
    }
    const uint32_t total = shown.back().second + s.delays[i];
    shown.back().second = std::min<uint32_t>(total, 0xFFFF);
    if (total > 0xFFFF) shown.push_back({i, total - 0xFFFF});
  }
  for (const auto& [i, delay] : shown) {
    out.insert(out.end(), {0x21, 0xF9, 4, 1 << 2});
    vokra::AppendLe16(out, static_cast<uint16_t>(delay));
    out.insert(out.end(), {0, 0, 0x2C, 0, 0, 0, 0});
    vokra::AppendLe16(out, static_cast<uint16_t>(kW * scale));
    vokra::AppendLe16(out, static_cast<uint16_t>(kH * scale));
    out.push_back(0);
    scaled.clear();
    for (int y = 0; y < kH * scale; ++y)
      for (int x = 0; x < kW * scale; ++x)
        scaled.push_back(
            s.frames[i][static_cast<size_t>(y / scale) * kW + x / scale]);
    lzw.Encode(scaled, 8, out);
  }
  out.push_back(0x3B);
  return out;
}

bool WriteFile(const std::string& name, std::span<const uint8_t> bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()),
          static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

int Usage() {
  std::fprintf(stderr,
               "usage: gif_frames [--frames N] [--scale S] [--key K] "
               "[--plain] [--long-pause] [--dump DIR] OUT.gif\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 300, scale = 1, key = 255;
  bool plain = false, longPause = false;
  std::string dump, outName;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--frames" && more) {
      count = std::atoi(argv[++i]);
    } else if (a == "--scale" && more) {
      scale = std::atoi(argv[++i]);
    } else if (a == "--key" && more) {
      key = std::atoi(argv[++i]);
    } else if (a == "--dump" && more) {
      dump = argv[++i];
    } else if (a == "--plain") {
      plain = true;
    } else if (a == "--long-pause") {
      longPause = true;
    } else if (a.rfind("--", 0) == 0 || !outName.empty()) {
      return Usage();
    } else {
      outName = a;
    }
  }
  if (outName.empty() || count < 1 || scale < 1 || scale > vokra::kGifMaxScale)
    return Usage();
  const Scene s = MakeScene(count, longPause);

  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> file;
  if (plain) {
    file = PlainGif(s, scale);
  } else {
    vokra::GifWriter writer(kW, kH, scale, s.palette, key);
    for (size_t i = 0; i < s.frames.size(); ++i)
      writer.AddFrame(s.frames[i], s.delays[i]);
    file = writer.Finish();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  if (!WriteFile(outName, file)) {
    std::fprintf(stderr, "gif_frames: cannot write %s\n", outName.c_str());
    return 1;
  }
  if (!dump.empty()) {
    std::vector<uint8_t> all, colours;
    for (const auto& f : s.frames) all.insert(all.end(), f.begin(), f.end());
    for (const Rgb& c : s.palette)
      colours.insert(colours.end(), {c.r, c.g, c.b});
    std::string delays;
    for (uint16_t d : s.delays) delays += std::to_string(d) + "\n";
    if (!WriteFile(dump + "/frames.raw", all) ||
        !WriteFile(dump + "/palette.raw", colours) ||
        !WriteFile(dump + "/delays.txt",
                   std::span(reinterpret_cast<const uint8_t*>(delays.data()),
                             delays.size()))) {
      std::fprintf(stderr, "gif_frames: cannot write into %s\n", dump.c_str());
      return 1;
    }
  }
  std::printf("frames %zu bytes %zu seconds %.4f\n", s.frames.size(),
              file.size(), seconds);
  return 0;
}
