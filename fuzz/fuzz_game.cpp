/*
 * Runs the real program inside a fuzzing process, on a generated demo game in a temporary
 * directory, and lets the harnesses feed it files and keys. StartGame comes first: it sets g_dir,
 * g_platform and g_running, which the file and key helpers rely on. Input goes through
 * WriteGameFile into g_dir, and Key turns a press into messages that Pump has the program handle.
 * As one process takes many inputs, KeepPitches and RestorePitch bring the pitches back to their
 * starting state between runs.
 */
#include "fuzz_game.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "app/composition.h"
#include "base/files.h"
#include "base/win_codes.h"
#include "core/frame.h"
#include "core/pitch_data.h"
#include "core/program.h"
#include "core/sprite_draw.h"
#include "mkgame/mkgame.h"
#include "platform/headless/headless_platform.h"

// A null pointer given to fread or fwrite is undefined even for no bytes,
// but this C library's header does not declare the argument non-null, so
// the sanitizer cannot see it: the harnesses check it themselves.
[[noreturn]] static void NullBuffer(const char* function) {
  std::fprintf(stderr, "fuzz: null pointer passed as argument 1 of %s\n",
               function);
  std::abort();
}

extern "C" size_t fwrite(const void* data, size_t size, size_t count,
                         std::FILE* file) {
  using Fwrite = size_t (*)(const void*, size_t, size_t, std::FILE*);
  // RTLD_NEXT finds the C library's definition behind this one; a plain call to fwrite here would
  // call itself. The static keeps the lookup to the first call.
  static const auto real = reinterpret_cast<Fwrite>(dlsym(RTLD_NEXT, "fwrite"));
  if (!data) NullBuffer("fwrite");
  return real(data, size, count, file);
}

extern "C" size_t fread(void* data, size_t size, size_t count,
                        std::FILE* file) {
  using Fread = size_t (*)(void*, size_t, size_t, std::FILE*);
  static const auto real = reinterpret_cast<Fread>(dlsym(RTLD_NEXT, "fread"));
  if (!data) NullBuffer("fread");
  return real(data, size, count, file);
}

namespace vokra::fuzz {

namespace {

std::unique_ptr<platform::HeadlessPlatform> g_platform;
bool g_running = false;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::exit(1);
}

std::filesystem::path MakeGameDir() {
  // Not const, because mkdtemp writes the chosen name over the six X's in place; the returned
  // pattern is then the real directory.
  std::string pattern =
      (std::filesystem::temp_directory_path() / "vokra-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) Fail("can't make a game directory");
  std::string error;
  if (!mkgame::WriteDemoGame(pattern, error)) Fail(error);
  return pattern;
}

// The directory lives as long as the process; libFuzzer leaves through
// exit(), which runs this.
std::filesystem::path g_dir;
void RemoveGameDir() {
  // With an error code, a failed removal is not thrown as a filesystem error in the middle of
  // exit().
  std::error_code ec;
  if (!g_dir.empty()) std::filesystem::remove_all(g_dir, ec);
}

}  // namespace

// Needs no started game: the PNG harness calls it without StartGame, and g_dir is then empty.
void WriteSeedsAndExit(const std::string& dir,
                       const std::vector<Bytes>& seeds) {
  std::filesystem::create_directories(dir);
  for (size_t i = 0; i < seeds.size(); ++i) {
    std::ofstream file(
        std::filesystem::path(dir) / ("seed-" + std::to_string(i)),
        std::ios::binary);
    file.write(reinterpret_cast<const char*>(seeds[i].data()),
               static_cast<std::streamsize>(seeds[i].size()));
    if (!file) Fail("can't write a seed");
  }
  std::exit(0);
}

void StartGame(const std::function<std::vector<Bytes>()>& seeds) {
  g_dir = MakeGameDir();
  std::atexit(RemoveGameDir);
  // Relative names now resolve in the demo game, so this has to precede ProgramStart.
  std::filesystem::current_path(g_dir);
  RegisterEditorModes();

  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS")) {
    // The seeds are made by the program itself where they are its output
    // (exported bitmaps), so it runs for them too.
    g_platform = std::make_unique<platform::HeadlessPlatform>(
        platform::HeadlessOptions{});
    g_platform->output = [](const std::string&) {};
    g_running = ProgramStart(*g_platform) && ProgramPump();
    if (!g_running) Fail("the program did not start in the demo game");
    // Does not return, so the start below is only reached when no seeds are asked for.
    WriteSeedsAndExit(out, seeds());
  }

  g_platform =
      std::make_unique<platform::HeadlessPlatform>(platform::HeadlessOptions{});
  g_platform->output = [](const std::string&) {};
  g_running = ProgramStart(*g_platform) && ProgramPump();
  if (!g_running) Fail("the program did not start in the demo game");
}

void Pump() {
  if (g_running) g_running = ProgramPump();
  if (!g_running) Fail("the program ended");
}

void Key(int vk, int modifier) {
  // Key state is set before the message is posted, so code that asks for the modifier while
  // handling the key finds it held. It is let go only after the key-up has been pumped too.
  if (modifier) g_platform->SetKeyHeld(modifier, true);
  g_platform->SetKeyHeld(vk, true);
  g_platform->PushEvent({win::WM_KEYDOWN, static_cast<uintptr_t>(vk), 1});
  Pump();
  g_platform->SetKeyHeld(vk, false);
  g_platform->PushEvent({win::WM_KEYUP, static_cast<uintptr_t>(vk),
                         static_cast<intptr_t>(0xC0000001u)});
  Pump();
  if (modifier) g_platform->SetKeyHeld(modifier, false);
}

void EnterMode(int index) { Key(win::VK_F5 + index); }

void WriteGameFile(const std::string& name, std::span<const uint8_t> bytes) {
  std::ofstream file(g_dir / ResolveGameFileName(name),
                     std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) Fail("can't write " + name);
}

Bytes ReadGameFile(const std::string& name) {
  std::ifstream file(g_dir / ResolveGameFileName(name), std::ios::binary);
  if (!file) Fail("can't read " + name);
  return Bytes(std::istreambuf_iterator<char>(file), {});
}

void RemoveGameFile(const std::string& name) {
  // A file that is already gone is no error here.
  std::error_code ec;
  std::filesystem::remove(g_dir / ResolveGameFileName(name), ec);
}

void DrawEverywhere(const SpriteRecord* sprite) {
  // Shared by all calls and not cleared, so earlier drawings stay in it.
  static std::vector<uint8_t> frame(kFrameWidth * kFrameHeight);
  if (!sprite) return;
  const int cx = sprite->centreX, cy = sprite->centreY;
  for (const auto& [x, y] :
       {std::pair{kFrameWidth / 2, kFrameHeight / 2}, std::pair{0, 0},
        std::pair{kFrameWidth - 1, 0}, std::pair{0, kFrameHeight - 1},
        std::pair{kFrameWidth - 1, kFrameHeight - 1}}) {
    // Subtracting the hot spot puts it on (x, y): with a centre of (4, 6), the corner (0, 0) is
    // drawn from (-4, -6), partly outside the frame.
    DrawSprite(x - cx, y - cy, frame.data(), sprite, kFrameWidth, -1);
    DrawSprite(x - cx, y - cy, frame.data(), sprite, kFrameWidth, 7);
  }
}

// Bytes 34 12 (hex) with n = 2 give 0x1234; with only 34 left, the missing byte counts as zero and
// the result is 0x34. n must not exceed 4, the width of the result.
uint32_t TakeValue(std::span<const uint8_t>& data, size_t n) {
  uint32_t v = 0;
  for (size_t i = 0; i < n; ++i)
    if (i < data.size()) v |= static_cast<uint32_t>(data[i]) << (8 * i);
  data = data.subspan(std::min(n, data.size()));
  return v;
}

Bytes WithPrefix(std::initializer_list<uint8_t> prefix, const Bytes& body) {
  Bytes out(prefix);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

namespace {
std::array<PitchSet, kPitchCount> g_pitches;
std::array<Bytes, kPitchCount> g_dat, g_blk;
}  // namespace

// Call after StartGame and before the first edit, as whatever is read here is what RestorePitch
// goes back to.
void KeepPitches() {
  g_pitches = Pitches().pitches;
  for (int i = 0; i < kPitchCount; ++i) {
    g_dat[i] = ReadGameFile(PitchFileName(i, "dat"));
    g_blk[i] = ReadGameFile(PitchFileName(i, "blk"));
  }
}

void RestorePitch(int index) {
  // Tested before the copy below, which overwrites the flag. Saving rewrites the files, so the
  // kept contents must follow it; an unmodified pitch leaves the files alone.
  if (Pitches().pitches[index].modified) {
    SavePitchFiles();
    WriteGameFile(PitchFileName(index, "dat"), g_dat[index]);
    WriteGameFile(PitchFileName(index, "blk"), g_blk[index]);
  }
  Pitches().pitches[index] = g_pitches[index];
  PitchFilesSaved();
  InvalidatePitchView();
}

}  // namespace vokra::fuzz
