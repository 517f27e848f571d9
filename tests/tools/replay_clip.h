// A synthetic two-minute replay for the clip writer's measurements: the
// demo pitch seen through a 320x200 view that follows a ball, scrolling on
// most frames and resting now and then, with 22 players and the ball as
// small moving sprites. Every frame is a function of its number alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/bmp_decode.h"
#include "formats/palettes.h"
#include "mkgame/pitch_files.h"
#include "mkgame/pitches.h"

namespace vokra::clip {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kFramesPerSecond = 70;
inline constexpr int kFrames = 2 * 60 * kFramesPerSecond;
inline constexpr int kPlayers = 22;

class ReplayClip {
 public:
  ReplayClip()
      : pitch_(mkgame::RenderPitchImage({mkgame::Mowing::kAcross, 32})) {
    // The game's pitch palette, whose indices the pitch is drawn in.
    for (int i = 0; i < 256; ++i)
      palette_.push_back({BasePitchPalette[3 * i], BasePitchPalette[3 * i + 1],
                          BasePitchPalette[3 * i + 2]});
  }

  const std::vector<Rgb>& palette() const { return palette_; }

  // Frame n into 320 x 200 indices.
  void Draw(int n, std::span<uint8_t> frame) const {
    const double t = n / static_cast<double>(kFramesPerSecond);
    double bx, by;
    Ball(t, bx, by);
    const int viewX = std::clamp(static_cast<int>(bx) - kWidth / 2, 0,
                                 mkgame::kPitchImageWidth - kWidth);
    const int viewY = std::clamp(static_cast<int>(by) - kHeight / 2, 0,
                                 mkgame::kPitchImageHeight - kHeight);
    for (int y = 0; y < kHeight; ++y)
      std::copy_n(
          pitch_.data() +
              static_cast<size_t>(viewY + y) * mkgame::kPitchImageWidth + viewX,
          kWidth, frame.data() + static_cast<size_t>(y) * kWidth);
    for (int p = 0; p < kPlayers; ++p) {
      // Each player drifts around a place of his own towards the ball.
      const double px = 120 + (p % 11) * 40 + 0.4 * (bx - 336) +
                        30 * std::sin(t * (0.3 + 0.05 * p) + p);
      const double py = 150 + (p / 11) * 300 + (p % 3) * 90 + 0.5 * (by - 432) +
                        25 * std::cos(t * (0.25 + 0.04 * p) + 2 * p);
      Figure(frame, static_cast<int>(px) - viewX, static_cast<int>(py) - viewY,
             p < 11 ? 120 : 160, (n / 9 + p) % 4);
    }
    Dot(frame, static_cast<int>(bx) - viewX, static_cast<int>(by) - viewY);
  }

 private:
  // Play moves the ball about the field; every 20 seconds it rests for 3
  // (a throw-in, a free kick), and so does the view.
  static void Ball(double t, double& x, double& y) {
    const double cycle = std::fmod(t, 20.0);
    const double moving = std::floor(t / 20.0) * 17.0 + std::min(cycle, 17.0);
    x = 336 + 220 * std::sin(moving * 0.21) + 40 * std::sin(moving * 1.3);
    y = 432 + 280 * std::sin(moving * 0.13 + 1) + 30 * std::cos(moving * 0.9);
  }

  // A 10 x 16 player: hair, face, shirt, shorts and legs in a walking pose.
  static void Figure(std::span<uint8_t> frame, int x0, int y0, uint8_t kit,
                     int pose) {
    static constexpr char kRows[16][11] = {
        "...hhhh...", "..hhhhhh..", "..ffffff..", "..ffffff..",
        "...ffff...", ".ssssssss.", "sssssssss.", "fsssssssf.",
        "f.ssssss.f", "..ssssss..", "..kkkkkk..", "..kkkkkk..",
        "..ll..ll..", "..ll..ll..", ".ll....ll.", ".bb....bb."};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 10; ++x) {
        // The legs swing with the pose.
        const int sx =
            y >= 12 ? std::clamp(x + (pose & 1 ? 1 : -1) * (pose >> 1 ? 1 : 0),
                                 0, 9)
                    : x;
        uint8_t v;
        switch (kRows[y][sx]) {
          case 'h':
            v = static_cast<uint8_t>(kit + 7);
            break;
          case 'f':
          case 'l':
            v = 200;
            break;
          case 's':
            v = kit;
            break;
          case 'k':
            v = static_cast<uint8_t>(kit + 1);
            break;
          case 'b':
            v = 3;
            break;
          default:
            continue;
        }
        Put(frame, x0 + x, y0 + y, v);
      }
  }

  static void Dot(std::span<uint8_t> frame, int x0, int y0) {
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x)
        if ((x == 0 || x == 3) + (y == 0 || y == 3) < 2)
          Put(frame, x0 + x, y0 + y, 2);
  }

  static void Put(std::span<uint8_t> frame, int x, int y, uint8_t v) {
    if (x >= 0 && y >= 0 && x < kWidth && y < kHeight)
      frame[static_cast<size_t>(y) * kWidth + x] = v;
  }

  std::vector<uint8_t> pitch_;
  std::vector<Rgb> palette_;
};

}  // namespace vokra::clip
