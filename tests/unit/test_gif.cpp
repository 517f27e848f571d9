// The GIF writer read back by a decoder of its own written here from the
// format: every frame a player composes (drawn over the one before, with
// transparent pixels letting it through) is the frame that was added, at
// every scale, for the time it was given; the LZW data decodes to what was
// compressed whatever its alphabet and length; and random clips of every
// size and palette come back whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "formats/gif.h"

namespace vokra {
namespace {

using Frame = std::vector<uint8_t>;

// --- the decoder --------------------------------------------------------

struct LzwStats {
  int clears = 0;          // clear codes, the leading one included
  bool tableFull = false;  // codes were read while the table had 4096
};

// Image data (the sub-blocks' bytes joined) to pixels; empty string when
// it is sound: it ends with the end code in its last byte and gives
// exactly `expected` pixels.
std::string LzwDecode(std::span<const uint8_t> data, int minCodeSize,
                      size_t expected, Frame& out, LzwStats& stats) {
  if (minCodeSize < 2 || minCodeSize > 8) return "minimum code size";
  const int clear = 1 << minCodeSize, end = clear + 1;
  std::vector<int> prefix(4096, -1);
  std::vector<uint8_t> suffix(4096), firstOf(4096);
  for (int i = 0; i < clear; ++i) {
    suffix[i] = static_cast<uint8_t>(i);
    firstOf[i] = static_cast<uint8_t>(i);
  }
  int width = minCodeSize + 1, next = clear + 2, prev = -1;
  size_t bit = 0;
  Frame string;
  auto emit = [&](int code) {
    string.clear();
    for (int c = code; c >= 0; c = prefix[c]) string.push_back(suffix[c]);
    out.insert(out.end(), string.rbegin(), string.rend());
  };
  out.clear();
  for (;;) {
    if (bit + width > data.size() * 8) return "no end code";
    int code = 0;
    for (int i = 0; i < width; ++i, ++bit)
      code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    if (code == clear) {
      ++stats.clears;
      width = minCodeSize + 1;
      next = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) break;
    if (stats.clears == 0) return "no clear code first";
    if (prev < 0) {
      if (code > clear) return "a string first after a clear";
      emit(code);
      prev = code;
      continue;
    }
    if (next == 4096) stats.tableFull = true;
    uint8_t head;
    if (code < next) {
      head = firstOf[code];
    } else if (code == next && next < 4096) {
      head = firstOf[prev];
    } else {
      return "code " + std::to_string(code) + " past the table";
    }
    if (next < 4096) {
      prefix[next] = prev;
      suffix[next] = head;
      firstOf[next] = firstOf[prev];
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    emit(code);
    prev = code;
    if (out.size() > expected) return "more pixels than the image";
  }
  if ((bit + 7) / 8 != data.size()) return "bytes after the end code";
  if (out.size() != expected) return "fewer pixels than the image";
  return {};
}

struct Image {
  int x = 0, y = 0, w = 0, h = 0;
  uint16_t delay = 0;
  int disposal = -1;
  bool transparent = false;
  int key = 0;
  int minCodeSize = 0;
};

struct Gif {
  std::string error;  // empty when the whole file was read
  int width = 0, height = 0;
  std::vector<Rgb> table;
  int loops = -1;
  std::vector<Image> images;
  std::vector<Frame> composed;  // the screen after each image
  LzwStats stats;
};

Gif Decode(std::span<const uint8_t> f) {
  Gif g;
  size_t at = 0;
  auto need = [&](size_t n) { return at + n <= f.size(); };
  auto le16 = [&](size_t i) { return f[i] | f[i + 1] << 8; };
  // Sub-blocks from at, joined; false when they run past the file.
  auto blocks = [&](Frame* joined) {
    for (;;) {
      if (!need(1)) return false;
      const size_t n = f[at++];
      if (n == 0) return true;
      if (!need(n)) return false;
      if (joined)
        joined->insert(joined->end(), f.begin() + at, f.begin() + at + n);
      at += n;
    }
  };
  auto fail = [&](std::string why) {
    g.error = why;
    return g;
  };
  if (!need(13) || std::string(f.begin(), f.begin() + 6) != "GIF89a")
    return fail("not GIF89a");
  g.width = le16(6);
  g.height = le16(8);
  const uint8_t flags = f[10];
  const int background = f[11];
  at = 13;
  if (flags & 0x80) {
    const size_t n = size_t{2} << (flags & 7);
    if (!need(3 * n)) return fail("colour table cut short");
    for (size_t i = 0; i < n; ++i)
      g.table.push_back({f[at + 3 * i], f[at + 3 * i + 1], f[at + 3 * i + 2]});
    at += 3 * n;
  }
  Frame screen(static_cast<size_t>(g.width) * g.height,
               static_cast<uint8_t>(background));
  Image control;
  bool haveControl = false;
  for (;;) {
    if (!need(1)) return fail("no trailer");
    const uint8_t kind = f[at++];
    if (kind == 0x3B) break;
    if (kind == 0x21) {
      if (!need(1)) return fail("extension cut short");
      const uint8_t label = f[at++];
      if (label == 0xF9) {
        if (!need(6) || f[at] != 4 || f[at + 5] != 0)
          return fail("graphic control");
        control = {};
        control.disposal = (f[at + 1] >> 2) & 7;
        control.transparent = f[at + 1] & 1;
        control.delay = static_cast<uint16_t>(le16(at + 2));
        control.key = f[at + 4];
        haveControl = true;
        at += 6;
      } else if (label == 0xFF) {
        if (!need(12) || f[at] != 11) return fail("application block");
        const std::string id(f.begin() + at + 1, f.begin() + at + 12);
        at += 12;
        Frame data;
        if (!blocks(&data)) return fail("application data");
        if (id == "NETSCAPE2.0" && data.size() == 3 && data[0] == 1)
          g.loops = data[1] | data[2] << 8;
      } else if (!blocks(nullptr)) {
        return fail("extension data");
      }
      continue;
    }
    if (kind != 0x2C) return fail("unknown block " + std::to_string(kind));
    if (!need(10)) return fail("image descriptor");
    Image im = haveControl ? control : Image{};
    haveControl = false;
    im.x = le16(at);
    im.y = le16(at + 2);
    im.w = le16(at + 4);
    im.h = le16(at + 6);
    const uint8_t imageFlags = f[at + 8];
    at += 9;
    if (imageFlags & 0xC0) return fail("local table or interlace");
    if (im.w == 0 || im.h == 0 || im.x + im.w > g.width ||
        im.y + im.h > g.height)
      return fail("image outside the screen");
    const int minCodeSize = f[at++];
    im.minCodeSize = minCodeSize;
    Frame data, pixels;
    if (!blocks(&data)) return fail("image data cut short");
    const std::string why = LzwDecode(
        data, minCodeSize, static_cast<size_t>(im.w) * im.h, pixels, g.stats);
    if (!why.empty())
      return fail("image " + std::to_string(g.images.size()) + ": " + why);
    for (int y = 0; y < im.h; ++y)
      for (int x = 0; x < im.w; ++x) {
        const uint8_t v = pixels[static_cast<size_t>(y) * im.w + x];
        if (im.transparent && v == im.key) continue;
        screen[static_cast<size_t>(im.y + y) * g.width + im.x + x] = v;
      }
    g.images.push_back(im);
    g.composed.push_back(screen);
  }
  if (at != f.size()) return fail("bytes after the trailer");
  return g;
}

// --- clips --------------------------------------------------------------

Frame RandomPixels(size_t n, int colours, uint32_t seed) {
  std::mt19937 rng(seed);
  Frame f(n);
  for (uint8_t& v : f) v = static_cast<uint8_t>(rng() % colours);
  return f;
}

Frame Upscale(const Frame& f, int w, int h, int s) {
  Frame out(f.size() * s * s);
  for (int y = 0; y < h * s; ++y)
    for (int x = 0; x < w * s; ++x)
      out[static_cast<size_t>(y) * w * s + x] =
          f[static_cast<size_t>(y / s) * w + x / s];
  return out;
}

struct Timed {
  Frame frame;
  uint32_t delay;
};

// What a player must show: runs of equal frames as one, their times
// summed, split where a frame's time cannot exceed 65535.
std::vector<Timed> Timeline(const std::vector<Timed>& in) {
  std::vector<Timed> out;
  for (const Timed& t : in) {
    if (!out.empty() && out.back().frame == t.frame) {
      const uint32_t total = out.back().delay + t.delay;
      out.back().delay = std::min<uint32_t>(total, 0xFFFF);
      if (total > 0xFFFF) out.push_back({t.frame, total - 0xFFFF});
    } else {
      out.push_back(t);
    }
  }
  return out;
}

// The clip written and read back: the composed frames, scaled back to the
// frames' size, and their delays must be the timeline's, and each image
// after the first must be just the box of what changed.
void ExpectRoundTrip(int w, int h, int scale, const std::vector<Rgb>& palette,
                     int key, const std::vector<Timed>& clip, int loops = 0,
                     Gif* decoded = nullptr) {
  GifWriter writer(w, h, scale, palette, key, loops);
  for (const Timed& t : clip)
    writer.AddFrame(t.frame, static_cast<uint16_t>(t.delay));
  const std::vector<uint8_t> file = writer.Finish();
  const Gif g = Decode(file);
  ASSERT_EQ(g.error, "");
  EXPECT_EQ(g.width, w * scale);
  EXPECT_EQ(g.height, h * scale);
  EXPECT_EQ(g.loops, loops);
  const std::vector<Timed> expected = Timeline(clip);
  ASSERT_EQ(g.composed.size(), expected.size());
  uint64_t sumIn = 0, sumOut = 0;
  for (const Timed& t : clip) sumIn += t.delay;
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const Image& im = g.images[i];
    EXPECT_EQ(im.disposal, 1);
    EXPECT_EQ(im.delay, expected[i].delay);
    sumOut += im.delay;
    if (im.transparent) {
      EXPECT_GE(key, 0);
      EXPECT_LT(static_cast<size_t>(im.key), g.table.size());
    }
    ASSERT_EQ(g.composed[i], Upscale(expected[i].frame, w, h, scale));
    // The smallest box holding every change, the first frame whole and a
    // frame that only carries time one pixel.
    int x0 = w * scale, y0 = h * scale, x1 = -1, y1 = -1;
    if (i == 0) {
      x0 = y0 = 0, x1 = w * scale - 1, y1 = h * scale - 1;
    } else {
      for (int y = 0; y < h * scale; ++y)
        for (int x = 0; x < w * scale; ++x) {
          const size_t p = static_cast<size_t>(y) * w * scale + x;
          if (g.composed[i][p] == g.composed[i - 1][p]) continue;
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
      if (x1 < 0) x0 = y0 = x1 = y1 = 0;
    }
    EXPECT_EQ(im.x, x0);
    EXPECT_EQ(im.y, y0);
    EXPECT_EQ(im.w, x1 - x0 + 1);
    EXPECT_EQ(im.h, y1 - y0 + 1);
  }
  EXPECT_EQ(sumOut, sumIn);
  if (decoded) *decoded = g;
}

std::vector<Rgb> Greys(int n) {
  std::vector<Rgb> p;
  for (int i = 0; i < n; ++i) {
    const auto v = static_cast<uint8_t>(i * 255 / std::max(1, n - 1));
    p.push_back({v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(i)});
  }
  return p;
}

// A striped ground with two small figures walking over it, standing still
// for a few frames, a single pixel changing, and a cut to another picture.
std::vector<Timed> WalkingClip(int w, int h) {
  std::vector<Timed> clip;
  auto ground = [&](int shift) {
    Frame f(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        f[static_cast<size_t>(y) * w + x] =
            static_cast<uint8_t>(((y + shift) / 3 % 2) + (x % 7 == 0 ? 2 : 0));
    return f;
  };
  auto figure = [&](Frame& f, int fx, int fy, uint8_t colour) {
    for (int y = fy; y < fy + 4 && y < h; ++y)
      for (int x = fx; x < fx + 3 && x < w; ++x)
        f[static_cast<size_t>(y) * w + x] =
            static_cast<uint8_t>(colour + (x + y) % 2);
  };
  for (int t = 0; t < 12; ++t) {
    Frame f = ground(t < 6 ? 0 : t - 5);
    figure(f, 1 + t, 2, 8);
    figure(f, w - 5 - t / 2, h - 6, 10);
    clip.push_back({f, static_cast<uint32_t>(2 + t % 3)});
    if (t == 4)  // standing still
      for (int k = 0; k < 3; ++k) clip.push_back({f, 2});
    if (t == 8) {  // one pixel
      f[static_cast<size_t>(h / 2) * w + w / 2] = 12;
      clip.push_back({f, 1});
    }
  }
  Frame cut(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < cut.size(); ++i) cut[i] = static_cast<uint8_t>(i % 13);
  clip.push_back({cut, 7});
  clip.push_back({cut, 0});
  return clip;
}

TEST(GifWriter, FramesComeBackAsAddedAtEveryScaleWithAndWithoutKey) {
  const std::vector<Rgb> palette = Greys(14);
  struct Case {
    int scale;
    int key;
  } cases[] = {{1, -1}, {1, 15}, {3, -1}, {3, 15}, {2, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) + " key " +
                 std::to_string(c.key));
    ExpectRoundTrip(24, 17, c.scale, palette, c.key, WalkingClip(24, 17));
  }
}

TEST(GifWriter, HeaderHoldsThePaletteAsAPowerOfTwoAndTheLoopCount) {
  struct Case {
    int colours, key, tableSize;
  } cases[] = {{1, -1, 2},   {2, -1, 2},  {5, -1, 8},      {5, 9, 16},
               {16, -1, 16}, {17, 3, 32}, {200, 255, 256}, {256, -1, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE("colours " + std::to_string(c.colours));
    const std::vector<Rgb> palette = Greys(c.colours);
    std::vector<Timed> clip = {{Frame(6, 0), 3}};
    clip.push_back({{0, static_cast<uint8_t>(c.colours - 1), 0, 0, 0, 0}, 4});
    Gif g;
    ExpectRoundTrip(3, 2, 1, palette, c.key, clip, 3, &g);
    ASSERT_EQ(g.table.size(), static_cast<size_t>(c.tableSize));
    for (size_t i = 0; i < g.table.size(); ++i)
      EXPECT_EQ(g.table[i], i < palette.size() ? palette[i] : Rgb{}) << i;
  }
}

TEST(GifWriter, EqualFramesLengthenTheOneBeforeAndLongTimesStayExact) {
  const std::vector<Rgb> palette = Greys(4);
  const Frame a = {0, 1, 2, 3}, b = {0, 1, 2, 2};
  // Runs of equal frames whose sums stay below 65535, reach it exactly,
  // and pass it once and twice over.
  const std::vector<std::vector<Timed>> clips = {
      {{a, 5}, {a, 6}, {a, 7}, {b, 1}, {b, 0}, {a, 2}},
      {{a, 65000}, {a, 535}, {b, 1}},
      {{a, 40000}, {a, 40000}, {a, 40000}, {b, 3}, {b, 65535}},
      {{a, 65535}, {a, 65535}, {a, 65535}, {a, 1}},
  };
  for (size_t i = 0; i < clips.size(); ++i) {
    SCOPED_TRACE("clip " + std::to_string(i));
    for (int scale : {1, 2})
      ExpectRoundTrip(2, 2, scale, palette, -1, clips[i]);
  }
}

// A noisy ground that LZW cannot shrink, with a figure moving in each of
// two far corners: the box is nearly the whole frame, nearly all of it
// unchanged.
std::vector<Timed> CornersClip(int w, int h, int colours) {
  std::mt19937 rng(7);
  Frame ground(static_cast<size_t>(w) * h);
  for (uint8_t& v : ground) v = static_cast<uint8_t>(rng() % colours);
  std::vector<Timed> clip;
  for (int t = 0; t < 6; ++t) {
    Frame f = ground;
    for (int k = 0; k < 4; ++k) {
      f[static_cast<size_t>(1) * w + t + k] = static_cast<uint8_t>(colours - 1);
      f[static_cast<size_t>(h - 2) * w + w - 2 - t - k] =
          static_cast<uint8_t>(colours - 1);
    }
    clip.push_back({f, 2});
  }
  return clip;
}

size_t FileSize(int w, int h, int scale, int colours, int key,
                const std::vector<Timed>& clip) {
  GifWriter writer(w, h, scale, Greys(colours), key);
  for (const Timed& t : clip)
    writer.AddFrame(t.frame, static_cast<uint16_t>(t.delay));
  return writer.Finish().size();
}

TEST(GifWriter, UnchangedPixelsInTheBoxAreKeyedOutWhenThatIsSmaller) {
  constexpr int kW = 60, kH = 40;
  const std::vector<Timed> clip = CornersClip(kW, kH, 15);
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Gif g;
    ExpectRoundTrip(kW, kH, scale, Greys(15), 15, clip, 0, &g);
    for (size_t i = 1; i < g.images.size(); ++i)
      EXPECT_TRUE(g.images[i].transparent) << i;
    const size_t keyed = FileSize(kW, kH, scale, 15, 15, clip);
    const size_t plain = FileSize(kW, kH, scale, 15, -1, clip);
    // Five frames of noise cost the plain file far more than the first.
    EXPECT_LT(keyed * 3, plain) << keyed << " vs " << plain;
  }
}

TEST(GifWriter, EachFrameIsKeyedWithAnIndexItsChangesDoNotUse) {
  // A ground of all four colours, the named key among them. The second
  // frame's changes use 1 and 2, so 0 is its key; the third's use all four
  // and it cannot be keyed.
  constexpr int kW = 40, kH = 30;
  const Frame ground = RandomPixels(kW * kH, 4, 9);
  std::vector<Timed> clip = {{ground, 1}};
  Frame f = ground;
  for (int k = 0; k < 3; ++k) {
    f[static_cast<size_t>(k)] = f[0] == 1 ? 2 : 1;
    f[static_cast<size_t>(kW * kH - 1 - k)] = f[kW * kH - 1] == 2 ? 1 : 2;
  }
  clip.push_back({f, 1});
  // Four pixels of a middle row turned into 0, 1, 2 and 3.
  for (size_t p = kW * kH / 2, k = 0; k < 4; ++p)
    if (f[p] != k) f[p] = static_cast<uint8_t>(k++);
  clip.push_back({f, 1});
  for (int scale : {1, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Gif g;
    ExpectRoundTrip(kW, kH, scale, Greys(4), 3, clip, 0, &g);
    ASSERT_EQ(g.images.size(), 3u);
    EXPECT_TRUE(g.images[1].transparent);
    EXPECT_EQ(g.images[1].key, 0);
    EXPECT_FALSE(g.images[2].transparent);
  }
}

TEST(GifWriter, KeyedFramesCodeOnlyTheBitsOfTheirChanges) {
  // A ground of 200 colours; the frames after it change pixels to colours
  // below 3 only: keyed, they are coded in 2 bits, the ground's high
  // colours under the key, and still show the ground around the changes.
  constexpr int kW = 48, kH = 32;
  std::vector<Timed> clip = {{RandomPixels(kW * kH, 200, 31), 1}};
  for (int k = 0; k < 4; ++k) {
    Frame f = clip.back().frame;
    for (int y = 4; y < 28; ++y)
      for (int x = 4 + k * 3; x < 44; x += 5)
        f[static_cast<size_t>(y * kW + x)] = static_cast<uint8_t>((x + k) % 2);
    clip.push_back({f, 1});
  }
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    Gif g;
    ExpectRoundTrip(kW, kH, scale, Greys(200), 200, clip, 0, &g);
    ASSERT_EQ(g.images.size(), clip.size());
    EXPECT_EQ(g.images[0].minCodeSize, 8);
    for (size_t i = 1; i < g.images.size(); ++i) {
      EXPECT_TRUE(g.images[i].transparent) << i;
      EXPECT_EQ(g.images[i].minCodeSize, 2) << i;
    }
  }
}

TEST(GifWriter, IndicesPastTheTableAreZeroAndOtherSizesIgnored) {
  GifWriter writer(2, 2, 1, Greys(3), -1);
  writer.AddFrame(std::vector<uint8_t>{1, 3, 200, 2}, 5);
  writer.AddFrame(std::vector<uint8_t>{1, 2, 3}, 5);     // too short
  writer.AddFrame(std::vector<uint8_t>{1, 3, 0, 2}, 5);  // what is shown
  const Gif g = Decode(writer.Finish());
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.composed.size(), 1u);
  EXPECT_EQ(g.composed[0], (Frame{1, 3, 0, 2}));
  EXPECT_EQ(g.images[0].delay, 10);
}

TEST(GifWriter, AClipWithoutFramesIsOneBlankFrameAndFinishIsOnce) {
  GifWriter writer(5, 3, 2, Greys(2), -1);
  const Gif g = Decode(writer.Finish());
  ASSERT_EQ(g.error, "");
  ASSERT_EQ(g.composed.size(), 1u);
  EXPECT_EQ(g.composed[0], Frame(10 * 6, 0));
  EXPECT_TRUE(writer.Finish().empty());
}

// Clips of random sizes, scales, palettes and keys, made of random
// rectangles, scattered pixels, repeats and delays up to the largest.
TEST(GifWriter, RandomClipsComeBackWhole) {
  std::mt19937 rng(20240611);
  auto pick = [&](int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
  };
  for (int round = 0; round < 250; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const int w = pick(1, 40), h = pick(1, 30), scale = pick(1, 4);
    const int colours = pick(0, 1) ? pick(1, 8) : pick(1, 256);
    const int key = pick(0, 2) == 0 ? -1 : pick(0, 255);
    // Frames draw with every index the table has except the key.
    const int table =
        1 << std::max(1, static_cast<int>(std::bit_width(static_cast<unsigned>(
                             std::max({colours, key + 1, 2}) - 1))));
    auto colour = [&] {
      int v = pick(0, table - 1);
      if (v == key) v = (v + 1) % table;
      if (v == key) v = 0;
      return static_cast<uint8_t>(v);
    };
    Frame f(static_cast<size_t>(w) * h);
    for (uint8_t& v : f) v = pick(0, 3) ? f[0] : colour();
    std::vector<Timed> clip;
    const int frames = pick(1, 20);
    for (int i = 0; i < frames; ++i) {
      switch (pick(0, 3)) {
        case 0: {
          const int x = pick(0, w - 1), y = pick(0, h - 1);
          const int rw = pick(1, w - x), rh = pick(1, h - y);
          const uint8_t v = colour();
          for (int yy = y; yy < y + rh; ++yy)
            for (int xx = x; xx < x + rw; ++xx)
              f[static_cast<size_t>(yy) * w + xx] = v;
          break;
        }
        case 1:
          for (int k = pick(1, 5); k > 0; --k)
            f[static_cast<size_t>(pick(0, w * h - 1))] = colour();
          break;
        case 2:
          break;  // the same again
        default:
          for (uint8_t& v : f) v = colour();
      }
      const int d = pick(0, 9);
      clip.push_back({f, static_cast<uint32_t>(d == 0   ? 0
                                               : d == 1 ? 65535
                                                        : pick(1, 300))});
    }
    ExpectRoundTrip(w, h, scale, Greys(colours), key, clip, pick(0, 2));
    if (HasFatalFailure()) return;
  }
}

// --- the LZW data -------------------------------------------------------

struct LzwCase {
  const char* what;
  int minCodeSize;
  Frame pixels;
  bool fillsTable;            // long enough to reach 4096 codes
  bool clearsMidway = false;  // the table must start again within it
};

// Image data back to the joined sub-blocks, checking their lengths.
Frame Unblock(const std::vector<uint8_t>& data, int& minCodeSize) {
  Frame joined;
  size_t at = 1;
  minCodeSize = data.at(0);
  for (;;) {
    const size_t n = data.at(at++);
    if (n == 0) break;
    joined.insert(joined.end(), data.begin() + at, data.begin() + at + n);
    at += n;
  }
  EXPECT_EQ(at, data.size()) << "bytes after the last block";
  return joined;
}

TEST(GifLzw, DataDecodesToWhatWasCompressed) {
  std::vector<LzwCase> cases;
  cases.push_back({"one pixel, two colours", 2, {1}, false});
  cases.push_back({"one pixel, 256 colours", 8, {255}, false});
  cases.push_back({"no pixels", 2, {}, false});
  cases.push_back({"one value 100000 times", 8, Frame(100000, 7), false});
  cases.push_back({"one value, code 0", 2, Frame(5000, 0), false});
  cases.push_back(
      {"noise through many tables", 8, RandomPixels(300000, 256, 1), true});
  cases.push_back({"two-colour noise", 2, RandomPixels(200000, 2, 2), true});
  {
    // Runs of growing length: a new string almost every pixel until the
    // table is full, then the runs come back.
    Frame f;
    for (int i = 0; f.size() < 120000; ++i)
      f.insert(f.end(), static_cast<size_t>(i % 61 + 1),
               static_cast<uint8_t>(i % 251));
    cases.push_back({"runs of every length", 8, f, true});
  }
  {
    // Noise of all 256 values, then of four: the strings of the first part
    // are of no use to the second, and the table is started again.
    Frame f = RandomPixels(100000, 256, 3);
    for (uint8_t v : RandomPixels(200000, 4, 4)) f.push_back(v);
    cases.push_back({"noise that changes", 8, f, true, true});
  }
  {
    // Rows of a tiled ground: strings that keep coming back.
    Frame f(320 * 200);
    for (size_t i = 0; i < f.size(); ++i)
      f[i] = static_cast<uint8_t>((i / 320 / 16 % 2) * 3 + (i % 320 % 16 == 0));
    cases.push_back({"tiled rows", 3, f, false});
  }
  for (const GifTableReset when :
       {GifTableReset::kWhenWorse, GifTableReset::kWhenFull}) {
    const bool onFull = when == GifTableReset::kWhenFull;
    for (const LzwCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (onFull ? ", clear when full" : ""));
      std::vector<uint8_t> data;
      GifLzwEncoder encoder;
      encoder.Encode(c.pixels, c.minCodeSize, data, when);
      int minCodeSize = 0;
      const Frame joined = Unblock(data, minCodeSize);
      EXPECT_EQ(minCodeSize, c.minCodeSize);
      Frame back;
      LzwStats stats;
      EXPECT_EQ(LzwDecode(joined, minCodeSize, c.pixels.size(), back, stats),
                "");
      EXPECT_EQ(back, c.pixels);
      EXPECT_EQ(stats.tableFull || stats.clears > 1, c.fillsTable);
      // Cleared when full, no code is read from a full table.
      if (c.clearsMidway || (onFull && c.fillsTable)) {
        EXPECT_GT(stats.clears, 1);
      }
      if (onFull) {
        EXPECT_FALSE(stats.tableFull);
      }
      // The encoder reused for the next image leaves nothing of this one.
      std::vector<uint8_t> again;
      encoder.Encode(c.pixels, c.minCodeSize, again, when);
      EXPECT_EQ(again, data);
    }
  }
}

TEST(GifLzw, EveryLengthEndsAtTheWidthAReaderExpects) {
  // The code count of an image decides whether its end code comes just
  // after the codes widen; every count up to past the first 12-bit code.
  GifLzwEncoder encoder;
  for (int minCodeSize : {2, 3, 8}) {
    const Frame noise = RandomPixels(2400, 1 << minCodeSize, 5);
    for (size_t n = 1; n <= noise.size(); ++n) {
      SCOPED_TRACE("code size " + std::to_string(minCodeSize) + ", " +
                   std::to_string(n) + " pixels");
      for (const Frame& pixels :
           {Frame(noise.begin(), noise.begin() + static_cast<long>(n)),
            Frame(n, 1)}) {
        std::vector<uint8_t> data;
        encoder.Encode(pixels, minCodeSize, data);
        int read = 0;
        const Frame joined = Unblock(data, read);
        Frame back;
        LzwStats stats;
        ASSERT_EQ(LzwDecode(joined, read, n, back, stats), "");
        ASSERT_EQ(back, pixels);
      }
    }
  }
}

TEST(GifLzw, RunsShrinkToTheirSquareRoot) {
  // A run of n costs about sqrt(2n) codes; a table that never matched
  // would cost n.
  std::vector<uint8_t> data;
  GifLzwEncoder().Encode(Frame(100000, 3), 8, data);
  EXPECT_LT(data.size(), 1000u);
}

TEST(GifLzw, EveryPaletteSizeRoundTrips) {
  GifLzwEncoder encoder;
  for (int colours = 2; colours <= 256; ++colours) {
    SCOPED_TRACE("colours " + std::to_string(colours));
    const int minCodeSize = GifMinCodeSize(colours);
    EXPECT_GE(1 << minCodeSize, colours);
    EXPECT_TRUE(minCodeSize == 2 || (1 << (minCodeSize - 1)) < colours);
    const Frame pixels = RandomPixels(3000 + static_cast<size_t>(colours) * 40,
                                      colours, static_cast<uint32_t>(colours));
    std::vector<uint8_t> data;
    encoder.Encode(pixels, minCodeSize, data);
    int read = 0;
    const Frame joined = Unblock(data, read);
    Frame back;
    LzwStats stats;
    ASSERT_EQ(LzwDecode(joined, read, pixels.size(), back, stats), "");
    ASSERT_EQ(back, pixels);
  }
}

TEST(GifLzw, EitherPixelsDecodeToOneOfTheirTwoValues) {
  struct Case {
    const char* what;
    int colours;
    int flaggedOneIn;  // every pixel with probability 1/n
    size_t n;
  } cases[] = {{"sparse", 16, 9, 50000},
               {"dense", 16, 1, 50000},
               {"half", 4, 2, 80000},
               {"noise, 256 colours", 256, 3, 200000},
               {"one pixel", 4, 1, 1}};
  GifLzwEncoder encoder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::mt19937 rng(3);
    const Frame pixels = RandomPixels(c.n, c.colours - 1, 11);
    Frame either(c.n);
    for (uint8_t& e : either) e = rng() % c.flaggedOneIn == 0;
    const auto key = static_cast<uint8_t>(c.colours - 1);
    std::vector<uint8_t> data;
    const int minCodeSize = GifMinCodeSize(c.colours);
    encoder.EncodeEither(pixels, either, key, minCodeSize, data);
    int read = 0;
    const Frame joined = Unblock(data, read);
    Frame back;
    LzwStats stats;
    ASSERT_EQ(LzwDecode(joined, read, pixels.size(), back, stats), "");
    size_t keyed = 0;
    for (size_t i = 0; i < c.n; ++i) {
      if (either[i] && back[i] == key) {
        ++keyed;
        continue;
      }
      ASSERT_EQ(back[i], pixels[i]) << i;
    }
    // Where everything may be keyed, nearly everything is.
    if (c.flaggedOneIn == 1) {
      EXPECT_GT(keyed * 10, c.n * 9);
    }
  }
}

TEST(GifLzw, EitherPixelsPastTheCodeSizeAreTheKeyWithEitherReset) {
  // Flagged pixels of any value, the others below 15: with 4-bit codes the
  // flagged ones past 15 can only be the key.
  GifLzwEncoder encoder;
  std::mt19937 rng(8);
  const Frame low = RandomPixels(150000, 15, 12);
  Frame pixels(low.size()), either(low.size());
  for (size_t i = 0; i < low.size(); ++i) {
    either[i] = rng() % 3 == 0;
    pixels[i] = either[i] ? static_cast<uint8_t>(rng() % 256) : low[i];
  }
  for (const GifTableReset when :
       {GifTableReset::kWhenWorse, GifTableReset::kWhenFull}) {
    SCOPED_TRACE(when == GifTableReset::kWhenFull ? "clear when full"
                                                  : "clear when worse");
    std::vector<uint8_t> data;
    encoder.EncodeEither(pixels, either, 15, 4, data, when);
    int read = 0;
    const Frame joined = Unblock(data, read);
    EXPECT_EQ(read, 4);
    Frame back;
    LzwStats stats;
    ASSERT_EQ(LzwDecode(joined, read, pixels.size(), back, stats), "");
    if (when == GifTableReset::kWhenFull) {
      EXPECT_GT(stats.clears, 1);
    }
    for (size_t i = 0; i < pixels.size(); ++i) {
      if (either[i] && (back[i] == 15 || pixels[i] > 15)) {
        ASSERT_EQ(back[i], 15) << i;
        continue;
      }
      ASSERT_EQ(back[i], pixels[i]) << i;
    }
  }
}

TEST(GifLzw, EitherPixelsTakeWhicheverValueRepeatsTheStrings) {
  // A repeating picture of which some pixels are the key: where they are
  // flagged, a flagged pixel's own value is noise; the other flagged ones
  // show their own value. Only taking the key at the first and the own
  // value at the others gives back the repeats: always the key, or always
  // the own value, breaks them.
  constexpr size_t kPeriod = 97, kCopies = 600;
  constexpr uint8_t kKey = 7;
  const Frame tile = RandomPixels(kPeriod, 8, 21);
  std::mt19937 rng(5);
  Frame picture, pixels, either;
  for (size_t c = 0; c < kCopies; ++c)
    for (size_t i = 0; i < kPeriod; ++i) {
      const uint8_t v = tile[i];
      const bool flagged = v == kKey || rng() % 4 == 0;
      picture.push_back(v);
      either.push_back(flagged);
      pixels.push_back(v == kKey ? static_cast<uint8_t>(rng() % 7) : v);
    }
  GifLzwEncoder encoder;
  std::vector<uint8_t> repeats, chosen;
  encoder.Encode(picture, 3, repeats);
  encoder.EncodeEither(pixels, either, kKey, 3, chosen);
  int read = 0;
  Frame back;
  LzwStats stats;
  const Frame joined = Unblock(chosen, read);
  ASSERT_EQ(LzwDecode(joined, read, pixels.size(), back, stats), "");
  for (size_t i = 0; i < pixels.size(); ++i)
    if (!either[i] || back[i] != kKey) {
      ASSERT_EQ(back[i], pixels[i]) << i;
    }
  EXPECT_LT(chosen.size(), repeats.size() * 3 / 2)
      << chosen.size() << " vs " << repeats.size();
}

TEST(CompactGifColours, UsedColoursComeFirstMostUsedFirstTwinsJoined) {
  // Entries 3 and 200 are the same green (as a game's palette repeats a
  // colour); 250 is used a little; the rest never.
  std::vector<Rgb> palette = Greys(256);
  palette[3] = palette[200] = {0, 120, 0};
  std::array<uint64_t, 256> uses{};
  uses[3] = 40, uses[200] = 30, uses[7] = 50, uses[250] = 1;
  const GifColours c = CompactGifColours(palette, uses);
  // The green's 70 uses outweigh index 7's 50.
  EXPECT_EQ(c.palette,
            (std::vector<Rgb>{{0, 120, 0}, palette[7], palette[250]}));
  EXPECT_EQ(c.index[3], 0);
  EXPECT_EQ(c.index[200], 0);
  EXPECT_EQ(c.index[7], 1);
  EXPECT_EQ(c.index[250], 2);
  EXPECT_EQ(c.free, 3);

  // Every entry a colour of its own and used: nothing left to key with.
  std::array<uint64_t, 256> all{};
  all.fill(1);
  const GifColours full = CompactGifColours(Greys(256), all);
  EXPECT_EQ(full.palette.size(), 256u);
  EXPECT_EQ(full.free, -1);
  for (size_t i = 0; i < 256; ++i)
    EXPECT_EQ(full.palette[full.index[i]], Greys(256)[i]);

  // No frame at all: still one colour, as a table needs.
  EXPECT_EQ(
      CompactGifColours(palette, std::array<uint64_t, 256>{}).palette.size(),
      1u);
}

TEST(CompactGifColours, FramesInTheCompactTableShowTheSameColoursInFewerBytes) {
  // A pan over ground drawn with two entries of one colour, one far up the
  // palette, and a sprite of a high index: written in the palette's own
  // indices and in the compact ones, the clips must show the same colours,
  // the compact one in fewer bytes.
  constexpr int kW = 64, kH = 48, kFrames = 6;
  std::vector<Rgb> palette = Greys(256);
  palette[2] = palette[180] = {10, 140, 10};
  const Frame noise = RandomPixels(kW * 2 * kH, 2, 5);
  std::vector<Frame> frames;
  std::array<uint64_t, 256> uses{};
  for (int k = 0; k < kFrames; ++k) {
    Frame f(kW * kH);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        f[static_cast<size_t>(y * kW + x)] =
            noise[static_cast<size_t>(y * kW * 2 + x + 3 * k)] ? 180 : 2;
    f[static_cast<size_t>(kW * 10 + 5 + k)] = 240;
    for (uint8_t v : f) ++uses[v];
    frames.push_back(std::move(f));
  }
  const GifColours c = CompactGifColours(palette, uses);
  ASSERT_EQ(c.palette.size(), 2u);
  std::vector<Timed> original, compact;
  for (const Frame& f : frames) {
    original.push_back({f, 2});
    Frame m(f.size());
    for (size_t i = 0; i < f.size(); ++i) m[i] = c.index[f[i]];
    compact.push_back({m, 2});
  }
  for (int scale : {1, 2}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    auto write = [&](const std::vector<Rgb>& p, int key,
                     const std::vector<Timed>& clip) {
      GifWriter writer(kW, kH, scale, p, key);
      for (const Timed& t : clip) writer.AddFrame(t.frame, 2);
      return writer.Finish();
    };
    const std::vector<uint8_t> a = write(palette, -1, original);
    const std::vector<uint8_t> b = write(c.palette, c.free, compact);
    const Gif ga = Decode(a), gb = Decode(b);
    ASSERT_EQ(ga.error, "");
    ASSERT_EQ(gb.error, "");
    ASSERT_EQ(ga.composed.size(), gb.composed.size());
    for (size_t i = 0; i < ga.composed.size(); ++i)
      for (size_t p = 0; p < ga.composed[i].size(); ++p)
        ASSERT_EQ(ga.table[ga.composed[i][p]], gb.table[gb.composed[i][p]])
            << "frame " << i << " pixel " << p;
    EXPECT_LT(b.size() * 10, a.size() * 8) << b.size() << " vs " << a.size();
  }
}

}  // namespace
}  // namespace vokra
