// Replacing a set of game files together: each is written to a temporary
// file in the game directory and flushed to the disk first, and only when
// all of them were written completely are they renamed over the old files.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vokra {

struct PendingWrite {
  std::string name;
  std::span<const uint8_t> data;
};
// On failure nothing is replaced and the name of the file that failed is
// returned in failedName.
bool CommitFiles(std::span<const PendingWrite> writes, std::string& failedName);

}  // namespace vokra
