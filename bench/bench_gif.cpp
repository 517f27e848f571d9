// The GIF writer's cost: its LZW compressor on a frame of a tiled pitch
// and on noise, and a whole frame of a scrolling view through the writer
// (the changed box, three trial encodings, the file). Each reports its
// pixels a second as bytes; a recording of two minutes is 8400 frames.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "formats/gif.h"

namespace vokra::bench {
namespace {

constexpr int kW = 320, kH = 200;

// A world of 16x16 grass tiles in two stripes with a sparse texture and a
// white line every 160 pixels, the view cut from it at (x, y).
uint8_t Ground(int x, int y) {
  if (x % 160 < 2 || y % 160 < 2) return 4;
  const int tx = x % 16, ty = y % 16;
  if ((tx * 5 + ty * 3) % 11 == 0 && (tx + ty) % 3 == 0) return 3;
  return static_cast<uint8_t>(1 + (y / 16) % 2);
}

std::vector<uint8_t> View(int cx, int cy) {
  std::vector<uint8_t> f(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f[static_cast<size_t>(y) * kW + x] = Ground(x + cx, y + cy);
  // A dozen 10x16 figures.
  for (int k = 0; k < 12; ++k)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 10; ++x)
        f[static_cast<size_t>(20 + k * 13 + y) * kW + 15 + k * 24 + x] =
            static_cast<uint8_t>(5 + (x + y + k) % 4);
  return f;
}

void LzwPitchFrame(benchmark::State& state) {
  const std::vector<uint8_t> frame = View(5, 7);
  GifLzwEncoder encoder;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    encoder.Encode(frame, 4, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(frame.size()));
}
BENCHMARK(LzwPitchFrame)->Name("Gif/LzwPitchFrame");

void LzwNoise(benchmark::State& state) {
  std::mt19937 rng(1);
  std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH);
  for (uint8_t& v : frame) v = static_cast<uint8_t>(rng() % 16);
  GifLzwEncoder encoder;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    out.clear();
    encoder.Encode(frame, 4, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(frame.size()));
}
BENCHMARK(LzwNoise)->Name("Gif/LzwNoise16");

// One frame of a view moving a pixel right and down by turns; the file
// is started again every 256 frames so that it does not grow without end.
void WriterScrollingFrame(benchmark::State& state) {
  std::vector<std::vector<uint8_t>> views;
  for (int i = 0; i < 16; ++i) views.push_back(View(i / 2 + i % 2, i / 2));
  const std::vector<Rgb> palette(256, Rgb{10, 20, 30});
  GifWriter writer(kW, kH, 1, palette, 255);
  int n = 0;
  for (auto _ : state) {
    writer.AddFrame(views[static_cast<size_t>(n % 16)], 2);
    if (++n % 256 == 0) {
      benchmark::DoNotOptimize(writer.Finish().size());
      writer = GifWriter(kW, kH, 1, palette, 255);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(WriterScrollingFrame)->Name("Gif/WriterScrollingFrame");

}  // namespace
}  // namespace vokra::bench
