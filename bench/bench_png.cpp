// The PNG layer's costs: reading and writing a pitch-sized indexed image,
// ours beside libpng at the same filter and zlib level, and writing a
// two-minute replay as a clip, a frame at a time with its drawing, against
// the 1/70 s each frame lasts.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "formats/apng.h"
#include "formats/png.h"
#include "mkgame/pitch_files.h"
#include "mkgame/pitches.h"
#include "tests/tools/replay_clip.h"

#ifdef VOKRA_BENCH_LIBPNG
#include <png.h>
#endif

namespace vokra::bench {
namespace {

constexpr int kW = mkgame::kPitchImageWidth, kH = mkgame::kPitchImageHeight;

// The input shared by the reading and writing benchmarks. The file comes from our own writer, so
// both readers decode the same bytes. The pixels are set by their initialiser before the
// constructor body, which encodes them.
struct PitchInput {
  std::vector<uint8_t> pixels =
      mkgame::RenderPitchImage({mkgame::Mowing::kAcross, 32});
  std::vector<RgbQuad> colours;
  std::vector<uint8_t> file;
  PitchInput() {
    const clip::ReplayClip palette;
    // The quads hold blue first, then green, red and a zero; PngEncodeLibpng turns them back to
    // red first by index.
    for (const Rgb& c : palette.palette())
      colours.push_back({c.b, c.g, c.r, 0});
    file = EncodePng(kW, kH, pixels, kW, colours);
  }
};

// Built on the first call, which each benchmark makes before its loop, so the rendering and
// encoding are never timed.
const PitchInput& Pitch() {
  static const PitchInput input;
  return input;
}

void PngDecodeOurs(benchmark::State& state) {
  const PitchInput& in = Pitch();
  for (auto _ : state) {
    const DecodedBmp bmp = DecodePng(in.file);
    if (!bmp.ok() || bmp.indices != in.pixels) {
      // SkipWithError does not leave the loop by itself, hence the break. The error also makes the
      // table reporter fail, and with it the exit code.
      state.SkipWithError("the pitch does not decode to itself");
      break;
    }
    benchmark::DoNotOptimize(bmp.indices.data());
  }
  state.counters["file_bytes"] = static_cast<double>(in.file.size());
}
BENCHMARK(PngDecodeOurs)->Name("Png/DecodePitch");

void PngEncodeOurs(benchmark::State& state) {
  const PitchInput& in = Pitch();
  // Kept outside the loop because each encoded file is gone at the end of its pass.
  size_t size = 0;
  for (auto _ : state) {
    const std::vector<uint8_t> file =
        EncodePng(kW, kH, in.pixels, kW, in.colours);
    size = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(size);
}
BENCHMARK(PngEncodeOurs)->Name("Png/EncodePitch");

#ifdef VOKRA_BENCH_LIBPNG

// The place in a file being read. It borrows the bytes, so they and the Reader must outlive the
// libpng calls; at is the next unread byte and never passes the size.
struct Reader {
  const std::vector<uint8_t>* file;
  size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep to, png_size_t n) {
  auto* r = static_cast<Reader*>(png_get_io_ptr(png));
  // png_error does not return: it jumps to the setjmp in LibpngDecode, so the copy below never
  // reads past the end. With 100 bytes, at 96 and n 8, 104 > 100 ends the reading.
  if (r->at + n > r->file->size()) png_error(png, "cut short");
  std::memcpy(to, r->file->data() + r->at, n);
  r->at += n;
}

void WriteToMemory(png_structp png, png_bytep from, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), from, from + n);
}

// Given a null flush function, libpng would use its own, which takes the I/O pointer for a FILE;
// here that pointer is a vector.
void FlushNothing(png_structp) {}

// libpng reading the same file into the same indices, checking CRCs as
// ours does. The calls are functions of their own, so that nothing of the
// caller lives across libpng's longjmp.
bool LibpngDecode(const std::vector<uint8_t>& file, png_bytep* rows) {
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // setjmp gives 0 at first and non-zero when a libpng error jumps back here. Both structs are
  // made before it and not reassigned after, so they can still be destroyed then.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  Reader reader{&file};
  png_set_read_fn(png, &reader, ReadFromMemory);
  png_read_info(png, info);
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

void PngDecodeLibpng(benchmark::State& state) {
  const PitchInput& in = Pitch();
  std::vector<uint8_t> indices(static_cast<size_t>(kW) * kH);
  // Each row pointer leads into the one indices block, kW bytes apart, so libpng fills it in the
  // layout of in.pixels. The block must not be resized while they are in use.
  std::vector<png_bytep> rows(kH);
  for (int y = 0; y < kH; ++y)
    rows[y] = indices.data() + static_cast<size_t>(y) * kW;
  for (auto _ : state) {
    if (!LibpngDecode(in.file, rows.data())) {
      state.SkipWithError("libpng refused the pitch");
      break;
    }
    benchmark::DoNotOptimize(indices.data());
  }
  // Every pass overwrites the same block, so one comparison outside the timing judges the last.
  if (indices != in.pixels) state.SkipWithError("libpng read other pixels");
}
BENCHMARK(PngDecodeLibpng)->Name("Png/DecodePitchLibpng");

// libpng writing what ours writes: 8-bit indexed, no filter, zlib level 6.
bool LibpngEncode(const std::vector<png_color>& palette, png_bytep* rows,
                  std::vector<uint8_t>& out) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, WriteToMemory, FlushNothing);
  // The header and palette must be set before png_write_info, which writes them out, and the
  // filter and level before the first row.
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  png_set_filter(png, 0, PNG_FILTER_NONE);
  png_set_compression_level(png, 6);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

void PngEncodeLibpng(benchmark::State& state) {
  const PitchInput& in = Pitch();
  std::vector<png_color> palette;
  // libpng wants red first: a quad of {30, 20, 10, 0} becomes {10, 20, 30}.
  for (const RgbQuad& q : in.colours) palette.push_back({q[2], q[1], q[0]});
  std::vector<png_bytep> rows(kH);
  // png_write_image takes pointers to non-const bytes, hence the cast on the shared pixels.
  for (int y = 0; y < kH; ++y)
    rows[y] =
        const_cast<png_bytep>(in.pixels.data()) + static_cast<size_t>(y) * kW;
  std::vector<uint8_t> out;
  for (auto _ : state) {
    // WriteToMemory only appends, so each pass must start empty; clearing keeps the capacity for
    // the next.
    out.clear();
    if (!LibpngEncode(palette, rows.data(), out)) {
      state.SkipWithError("libpng failed to write");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["file_bytes"] = static_cast<double>(out.size());
}
BENCHMARK(PngEncodeLibpng)->Name("Png/EncodePitchLibpng");

#endif

// The replay drawn and added frame by frame, a new clip after the two
// minutes; the clip's size is its file's.
void ApngReplay(benchmark::State& state) {
  const clip::ReplayClip replay;
  std::vector<uint8_t> frame(clip::kWidth * clip::kHeight);
  auto writer = std::make_unique<ApngWriter>(clip::kWidth, clip::kHeight, 1,
                                             replay.palette(), 1, 70);
  int n = 0;
  size_t clipBytes = 0;
  for (auto _ : state) {
    replay.Draw(n, frame);
    writer->AddFrame(frame);
    // Finishing a clip and starting the next are timed too, spread over the frames. Setting n back
    // keeps Draw within 0 to kFrames - 1.
    if (++n == clip::kFrames) {
      clipBytes = writer->Finish().size();
      writer = std::make_unique<ApngWriter>(clip::kWidth, clip::kHeight, 1,
                                            replay.palette(), 1, 70);
      n = 0;
    }
  }
  // A run of fewer than kFrames iterations finishes no clip and reports no size.
  if (clipBytes) state.counters["clip_bytes"] = static_cast<double>(clipBytes);
}
BENCHMARK(ApngReplay)->Name("Apng/ReplayFrame");

// The drawing alone, to tell the writer's share.
void ApngReplayDrawing(benchmark::State& state) {
  const clip::ReplayClip replay;
  std::vector<uint8_t> frame(clip::kWidth * clip::kHeight);
  int n = 0;
  for (auto _ : state) {
    replay.Draw(n, frame);
    benchmark::DoNotOptimize(frame.data());
    // Wraps from kFrames - 1 to 0, so the same frames are drawn as in ApngReplay.
    n = (n + 1) % clip::kFrames;
  }
}
BENCHMARK(ApngReplayDrawing)->Name("Apng/ReplayDrawingOnly");

}  // namespace
}  // namespace vokra::bench
