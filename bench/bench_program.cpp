/*
 * Runs the program in this process on a headless platform, driven by made-up keys and a virtual
 * clock. The demo directory must be current before the program starts, so the constructor makes it
 * first. Key and Wait then feed the platform and pump; once a pump reports the end, running_ stays
 * false and pumping stops.
 */
#include "bench/bench_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/composition.h"
#include "base/win_codes.h"
#include "core/program.h"
#include "mkgame/mkgame.h"

namespace vokra::bench {

const std::string& DemoDirectory() {
  static const std::string dir = [] {
    RegisterEditorModes();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("vokra-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::string error;
    if (!mkgame::WriteDemoGame(path.string(), error)) {
      std::fprintf(stderr, "vokra-bench: %s\n", error.c_str());
      std::exit(1);
    }
    std::filesystem::current_path(path);
    // Gone when the process ends normally.
    static const struct Remove {
      // Steps out of the directory before deleting it; the error codes keep the destructor from
      // throwing.
      std::filesystem::path p;
      ~Remove() {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(p, ec);
      }
    } remove{path};
    return path.string();
  }();
  return dir;
}

BenchProgram::BenchProgram() {
  DemoDirectory();
  platform_ = std::make_unique<platform::HeadlessPlatform>(
      platform::HeadlessOptions{});
  platform_->output = [](const std::string&) {};
  running_ = ProgramStart(*platform_) && ProgramPump();
  if (!running_) {
    std::fprintf(stderr, "vokra-bench: the program did not start\n");
    std::exit(1);
  }
}

BenchProgram::~BenchProgram() = default;

void BenchProgram::Key(int vk, std::vector<int> modifiers) {
  for (int m : modifiers) platform_->SetKeyHeld(m, true);
  // The key is held before its event is pumped, so code asking for key state sees it down.
  // Modifiers get no events of their own.
  platform_->SetKeyHeld(vk, true);
  platform_->PushEvent({win::WM_KEYDOWN, static_cast<uintptr_t>(vk), 1});
  if (running_) running_ = ProgramPump();
  platform_->SetKeyHeld(vk, false);
  platform_->PushEvent({win::WM_KEYUP, static_cast<uintptr_t>(vk),
                        static_cast<intptr_t>(0xC0000001u)});
  if (running_) running_ = ProgramPump();
  for (int m : modifiers) platform_->SetKeyHeld(m, false);
}

void BenchProgram::Wait(int ms) {
  // A pump after each millisecond lets timers fall due one by one, not in a single jump.
  for (int i = 0; i < ms && running_; ++i) {
    platform_->AdvanceClock(1);
    running_ = ProgramPump();
  }
}

}  // namespace vokra::bench
