// One file of the demo game directory, built in memory before it is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vokra::mkgame {

struct NamedFile {
  std::string name;
  std::vector<uint8_t> bytes;
};

}  // namespace vokra::mkgame
