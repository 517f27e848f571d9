// The cost of a frame in every mode, of the start-up and of loading a long
// recording. Each checks that it measures what it says (the mode is the
// one meant, the cache is rebuilt or kept, the playback moves on) and stops
// with an error otherwise.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/win_codes.h"
#include "bench/bench_program.h"
#include "core/display.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "modes/replay/playback.h"
#include "modes/replay/recording.h"
#include "modes/replay/replay.h"
#include "modes/sprite/sprite_mode.h"
#include "platform/frame_convert.h"

namespace vokra::bench {
namespace {

using namespace win;

// --- baselines ---------------------------------------------------------

// Both blocks start on a page: where the heap puts two buffers 16 bytes
// apart within their pages, some processors copy them many times slower,
// and the baseline would change from run to run.
void Memcpy64000(benchmark::State& state) {
  constexpr size_t kPage = 4096, kBlock = 64000, kApart = 16 * kPage;
  std::vector<uint8_t> bytes(kPage + 2 * kApart);
  const auto address = reinterpret_cast<uintptr_t>(bytes.data());
  uint8_t* from = bytes.data() + (kPage - address % kPage) % kPage;
  uint8_t* to = from + kApart;
  for (size_t i = 0; i < kBlock; ++i) from[i] = static_cast<uint8_t>(i);
  for (auto _ : state) {
    benchmark::DoNotOptimize(from);
    std::memcpy(to, from, kBlock);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Memcpy64000)->Name("Baseline/Memcpy64000");

// The frame through the palette into the window's 1280x800 32-bit image,
// written the plain way: each row widened once, then copied to the three
// rows below it. A reference of its own, so that the back end's conversion
// is measured against it and not against itself.
void ReferenceConversion(const uint8_t* frame, const uint32_t* table,
                         uint32_t* image) {
  constexpr int kWidth = 320 * 4;
  for (int y = 0; y < 200; ++y) {
    uint32_t* row = image + static_cast<size_t>(y) * 4 * kWidth;
    const uint8_t* source = frame + y * 320;
    for (int x = 0; x < 320; ++x) {
      const uint32_t v = table[source[x]];
      row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = row[4 * x + 3] = v;
    }
    for (int r = 1; r < 4; ++r)
      std::memcpy(row + r * kWidth, row, kWidth * sizeof(uint32_t));
  }
}

struct ConversionInput {
  std::vector<uint8_t> frame = std::vector<uint8_t>(64000);
  platform::PixelTable table{};
  ConversionInput() {
    for (size_t i = 0; i < frame.size(); ++i)
      frame[i] = static_cast<uint8_t>(i * 7 + i / 320);
    std::array<uint8_t, 768> palette{};
    for (size_t i = 0; i < palette.size(); ++i)
      palette[i] = static_cast<uint8_t>(i * 3);
    table = platform::MakePixelTable(
        palette.data(), [](uint8_t r, uint8_t g, uint8_t b) {
          return uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        });
  }
};

void PaletteMagnify(benchmark::State& state) {
  const ConversionInput in;
  std::vector<uint32_t> image(1280 * 800);
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.frame.data());
    ReferenceConversion(in.frame.data(), in.table.data(), image.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PaletteMagnify)->Name("Baseline/PaletteMagnify");

// The back end's own conversion of a whole frame into the window's image.
// Its stores bypass the cache, which costs here, where the image stays in
// the cache, and pays in the real window, whose image the display server
// reads.
void WindowConversion(benchmark::State& state) {
  const ConversionInput in;
  const platform::Size area = platform::WindowClientSize();
  std::vector<uint32_t> image(static_cast<size_t>(area.width) * area.height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(in.frame.data());
    platform::ConvertFrame(in.frame.data(), 320, in.table, 0, image.data(),
                           area.width * 4, area);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(WindowConversion)->Name("Present/WindowConversion");

// --- frames ------------------------------------------------------------

// Presents frames in the state keys put the program in; check says
// whether that state is the one meant.
template <typename Setup, typename Check>
void PresentLoop(benchmark::State& state, Setup setup, Check check) {
  BenchProgram program;
  setup(program);
  if (!program.running() || !check()) {
    state.SkipWithError("the program is not in the state to measure");
    return;
  }
  for (auto _ : state) PresentFrame();
  if (!check()) state.SkipWithError("the state changed while measured");
}

bool InMode(int mode) { return Shell().currentMode == mode; }

void SpriteFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F5);
        p.Wait(800);
      },
      [] { return InMode(kSpriteModeIndex) && SpriteMode().zoom == 1; });
}
BENCHMARK(SpriteFrame)->Name("Frame/Sprite");

void SpriteZoomedFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F5);
        for (int i = 0; i < 3; ++i) p.Key(VK_ADD);
        p.Wait(800);
      },
      [] { return InMode(kSpriteModeIndex) && SpriteMode().zoom == 4; });
}
BENCHMARK(SpriteZoomedFrame)->Name("Frame/SpriteZoomed");

void HelpFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F5);
        p.Key(VK_F1);
        p.Wait(800);
      },
      [] { return (Shell().appFlags & AF_HELP) != 0; });
}
BENCHMARK(HelpFrame)->Name("Frame/HelpOverlay");

void PictureFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F6);
        p.Wait(800);
      },
      [] { return InMode(1); });
}
BENCHMARK(PictureFrame)->Name("Frame/Picture");

void PatternFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F8);
        p.Wait(800);
      },
      [] { return InMode(3); });
}
BENCHMARK(PatternFrame)->Name("Frame/Pattern");

void ReplayMenuFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F9);
        p.Wait(800);
      },
      [] { return InMode(kReplayModeIndex) && !Recording().loaded; });
}
BENCHMARK(ReplayMenuFrame)->Name("Frame/ReplayMenu");

void TestModeFrame(benchmark::State& state) {
  PresentLoop(
      state,
      [](BenchProgram& p) {
        p.Key(VK_F10);
        p.Wait(800);
      },
      [] { return InMode(5); });
}
BENCHMARK(TestModeFrame)->Name("Frame/TestMode");

// PITCH MODE, with the grid (Ctrl+E) and the pattern numbers (Ctrl+N) as
// asked; rebuild: the cache is thrown away before every frame.
void PitchFrame(benchmark::State& state, bool grid, bool numbers,
                bool rebuild) {
  BenchProgram program;
  program.Key(VK_F7);
  if (grid) program.Key('E', {VK_CONTROL});
  if (numbers) program.Key('N', {VK_CONTROL});
  program.Wait(800);
  const PitchViewCache& cache = Pitches().cache;
  PresentFrame();
  if (!InMode(2) || !cache.valid || cache.grid != grid ||
      cache.numbers != numbers) {
    state.SkipWithError("PITCH MODE is not showing what is to be measured");
    return;
  }
  const int before = cache.rebuilds;
  for (auto _ : state) {
    if (rebuild) InvalidatePitchView();
    PresentFrame();
  }
  const int rebuilt = cache.rebuilds - before;
  if (rebuilt != (rebuild ? static_cast<int>(state.iterations()) : 0))
    state.SkipWithError("the cache was not rebuilt as meant");
}
BENCHMARK_CAPTURE(PitchFrame, CacheHit, false, false, false)
    ->Name("Frame/PitchCacheHit");
BENCHMARK_CAPTURE(PitchFrame, CacheHitGridNumbers, true, true, false)
    ->Name("Frame/PitchCacheHitGridNumbers");
BENCHMARK_CAPTURE(PitchFrame, Rebuild, false, false, true)
    ->Name("Frame/PitchRebuild");
BENCHMARK_CAPTURE(PitchFrame, RebuildGrid, true, false, true)
    ->Name("Frame/PitchRebuildGrid");
BENCHMARK_CAPTURE(PitchFrame, RebuildGridNumbers, true, true, true)
    ->Name("Frame/PitchRebuildGridNumbers");

// The longest demo replay, loaded as the menu loads it; the playback it
// starts is stopped again at once.
constexpr const char kLongRecording[] = "final.rpl";

void LoadLong() {
  LoadRecordingFrom(OpenGameFile(kLongRecording, GF_READ | GF_SHARE_READ),
                    "FINAL.RPL", RecordingKind::Replay);
}

// Playback frames of the long replay (22 players, the ball and the score),
// from its start again whenever it nears its end.
void PlaybackFrame(benchmark::State& state) {
  BenchProgram program;
  program.Key(VK_F9);
  program.Wait(800);
  LoadLong();
  program.Wait(200);
  auto& r = Recording();
  if (!r.loaded || !Playback().teamSpritesLoaded ||
      Shell().modes[kReplayModeIndex].draw != DrawPlaybackFrame) {
    state.SkipWithError("the replay is not playing");
    return;
  }
  const StreamPosition start{};
  const size_t words = StreamWordCount(r.data);
  benchmark::IterationCount frames = 0;
  for (auto _ : state) {
    if (r.cursor.word + 64 >= words) r.cursor = start;
    const size_t at = r.cursor.word;
    PresentFrame();
    frames += r.cursor.word != at;
  }
  if (frames != state.iterations())
    state.SkipWithError("a frame did not move the playback on");
}
BENCHMARK(PlaybackFrame)->Name("Frame/Playback");

void StartUp(benchmark::State& state) {
  DemoDirectory();
  for (auto _ : state) {
    BenchProgram program;
    benchmark::DoNotOptimize(program.running());
  }
}
BENCHMARK(StartUp)->Name("Load/StartUp")->Unit(benchmark::kMillisecond);

void LongRecording(benchmark::State& state) {
  BenchProgram program;
  program.Key(VK_F9);
  program.Wait(800);
  size_t bytes = 0;
  for (auto _ : state) {
    LoadLong();
    bytes = Recording().data.size();
    state.PauseTiming();
    program.Key(VK_ESCAPE);  // back to the menu
    state.ResumeTiming();
  }
  if (bytes < 100000) state.SkipWithError("the long replay was not loaded");
}
BENCHMARK(LongRecording)
    ->Name("Load/LongRecording")
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vokra::bench
