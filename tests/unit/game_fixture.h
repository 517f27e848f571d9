// A small game directory written by the tests themselves, and the whole
// program running in it on the headless back end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/win_codes.h"
#include "core/program.h"
#include "core/shell.h"
#include "core/sprite_table.h"
#include "formats/bitplanes.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/input_synth.h"

namespace vokra::testing {

// The packed pixel value the fixture gives sprite n at (x, y).
inline uint8_t FixturePixel(int n, int x, int y) {
  return static_cast<uint8_t>((x + 2 * y + n) % 15 + 1);
}

// A sprite of the fixture: glyphs have the font's sizes, every other sprite
// a size of its own.
inline SpriteRecord FixtureSprite(int n) {
  SpriteRecord r;
  if (n < 57) {
    r.width = 5, r.height = 6;
  } else if (n < 114) {
    r.width = 7, r.height = 8;
  } else {
    r.width = static_cast<int16_t>(1 + n % 23);
    r.height = static_cast<int16_t>(1 + n % 9);
  }
  r.units = static_cast<int16_t>((r.width + 15) / 16);
  r.dataSize = static_cast<int16_t>(r.height * r.units * 8);
  r.centreX = static_cast<int16_t>(n % 3);
  r.centreY = static_cast<int16_t>(n % 4);
  r.headerByte9 = static_cast<uint8_t>(n);
  r.headerByte20 = static_cast<uint8_t>(n * 7);
  r.quarterHeight = static_cast<uint8_t>(r.height / 4);
  r.ordinal = static_cast<int16_t>(n);
  r.pixels.assign(static_cast<size_t>(r.dataSize), 0);
  const int rowBytes = r.units * 8;
  for (int y = 0; y < r.height; ++y) {
    for (int x = 0; x < r.width; ++x) {
      const uint8_t v = FixturePixel(n, x, y);
      uint8_t& b = r.pixels[static_cast<size_t>(y * rowBytes + x / 2)];
      b = (x & 1) ? static_cast<uint8_t>((b & 0xF0) | v)
                  : static_cast<uint8_t>((b & 0x0F) | (v << 4));
    }
  }
  return r;
}

inline void WriteFile(const std::filesystem::path& path,
                      const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The bytes of the fixture's sprite data file for one entry (planar).
inline std::vector<uint8_t> FixtureSpriteFile(int entry) {
  const auto& layout = kSpriteFileLayout[entry];
  std::vector<SpriteRecord> records;
  for (uint32_t i = 0; i < layout.count; ++i) {
    records.push_back(FixtureSprite(static_cast<int>(layout.first + i)));
    ChunkyToPlanar(&records.back());
  }
  return SerializeSpriteFile(records, 0);
}

// A ".256" picture of the fixture: a pattern of its own per seed, with a
// palette of 6-bit values.
inline std::vector<uint8_t> FixturePictureFile(int seed) {
  std::vector<uint8_t> bytes(64768);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      bytes[static_cast<size_t>(y * 320 + x)] =
          static_cast<uint8_t>((x / 8 + y / 8 * 3 + seed * 17) & 0xFF);
  for (int i = 0; i < 768; ++i)
    bytes[static_cast<size_t>(64000 + i)] =
        static_cast<uint8_t>((i * 7 + seed * 5) % 64);
  return bytes;
}

inline uint8_t FixturePatternValue(int pitch, int pattern) {
  return static_cast<uint8_t>(20 + pitch * 16 + pattern);
}
inline int FixtureTilePattern(int pitch, int entry) {
  return (entry * 7 + entry / 42) % (10 + pitch);
}

// A temporary game directory that is the current directory while it lives.
class GameDir {
 public:
  GameDir() {
    // Named after the running test and a random number: the tests run as
    // parallel processes, possibly from more than one build.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "vokra-test";
    if (test)
      name += std::string("-") + test->test_suite_name() + "." + test->name();
    for (char& c : name)
      if (c == '/') c = '_';
    path_ = std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(counter_++) + "-" +
             std::to_string(std::random_device{}()));
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~GameDir() {
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

  // The three pictures every start-up needs.
  void WriteRequiredPictures() {
    WriteFile(path_ / "stad.256", FixturePictureFile(1));
    WriteFile(path_ / "vokratitle.256", FixturePictureFile(2));
    WriteFile(path_ / "fill.256", FixturePictureFile(3));
  }

  // SPRITE.DAT and the seven data files (and TEAM2.DAT, a copy of the team
  // file with other header bytes), and the required pictures, so that the
  // program starts.
  void WriteSprites() {
    WriteFile(path_ / "SPRITE.DAT", std::vector<uint8_t>(kSpriteIndexSize, 0));
    for (int e = 0; e < kSpriteFileCount; ++e) {
      if (e == 5) continue;  // the second run of GOAL1.DAT
      WriteFile(path_ / kSpriteFileLayout[e].name, FixtureSpriteFile(e));
    }
    WriteRequiredPictures();
    WritePitches();
  }

  // Six pitches: pitch i has 10 + i patterns, pattern p filled with the
  // value FixturePatternValue(i, p), and a layout of 2310 entries naming
  // pattern FixtureTilePattern(i, e).
  void WritePitches() {
    for (int i = 0; i < 6; ++i) {
      std::vector<uint8_t> block;
      for (int p = 0; p < 10 + i; ++p)
        for (int b = 0; b < 256; ++b)
          block.push_back(b == 17 ? 3 : FixturePatternValue(i, p));
      std::vector<uint8_t> layout;
      for (int e = 0; e < 2310; ++e) {
        const uint32_t v =
            static_cast<uint32_t>(FixtureTilePattern(i, e)) * 256;
        for (int k = 0; k < 4; ++k)
          layout.push_back(static_cast<uint8_t>(v >> (8 * k)));
      }
      const std::string digit(1, static_cast<char>('1' + i));
      WriteFile(path_ / ("pitch" + digit + ".dat"), layout);
      WriteFile(path_ / ("pitch" + digit + ".blk"), block);
    }
  }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// The whole program on the headless back end, with its output lines.
class Program {
 public:
  explicit Program(platform::HeadlessOptions options = {})
      : platform_(options), input_(platform_, [this] {
          Pump();
          return running_;
        }) {
    platform_.output = [this](const std::string& line) {
      lines.push_back(line);
    };
  }
  bool Start() {
    running_ = ProgramStart(platform_) && ProgramPump();
    return running_;
  }
  bool running() const { return running_; }

  // The keys go in as the script runner's do, with the messages Windows
  // sends: a held key, its release, and a press and release with the given
  // modifiers held (Alt makes it a system key).
  void Hold(int vk) { input_.Down({vk, {}}); }
  void Release(int vk) { input_.Up({vk, {}}); }
  void Key(int vk, std::vector<int> modifiers = {}) {
    input_.Key({vk, std::move(modifiers)});
  }
  platform::InputSynth& input() { return input_; }

  // Alt+Enter, which goes into full screen and back out of it.
  void ToggleFullScreen() { Key(win::VK_RETURN, {win::VK_MENU}); }
  // What a mode's record draws into a frame of the caller's. In the window
  // a draw that changes the palette moves to the window's new bitmap; in
  // full screen it keeps the frame it gets. So the program goes into full
  // screen for the draw, and out again, by Alt+Enter.
  uint8_t* DrawInFullScreen(int mode, uint8_t* frame, int pitch) {
    ToggleFullScreen();
    EXPECT_TRUE(Shell().appFlags & AF_FULLSCREEN) << "full screen refused";
    uint8_t* drawn = Shell().modes[mode].draw(frame, pitch);
    ToggleFullScreen();
    return drawn;
  }
  void Wait(int ms) {
    for (int i = 0; i < ms && running_; ++i) {
      platform_.AdvanceClock(1);
      Pump();
    }
  }
  void Pump() {
    if (running_) running_ = ProgramPump();
  }
  platform::HeadlessPlatform& platform() { return platform_; }
  const std::array<uint8_t, 64000>& Screen() const {
    return platform_.ScreenPixels();
  }

  std::vector<std::string> lines;

 private:
  platform::HeadlessPlatform platform_;
  platform::InputSynth input_;
  bool running_ = false;
};

}  // namespace vokra::testing
