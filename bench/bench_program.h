// The whole program on the headless back end in a demo game directory, for
// the benchmarks: one directory per process, a fresh start per benchmark.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vokra::bench {

// The demo directory, written once and made the current directory.
const std::string& DemoDirectory();

class BenchProgram {
 public:
  BenchProgram();
  ~BenchProgram();
  // Presses and releases a key, with modifiers held, and dispatches
  // everything it causes.
  void Key(int vk, std::vector<int> modifiers = {});
  // Advances the virtual clock, dispatching as it goes.
  void Wait(int ms);
  bool running() const { return running_; }

 private:
  std::unique_ptr<platform::HeadlessPlatform> platform_;
  bool running_ = false;
};

}  // namespace vokra::bench
