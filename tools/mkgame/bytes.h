// Little-endian byte building for the demo game's file writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/little_endian.h"

namespace vokra::mkgame {

// The core's own little-endian helpers, under the names the writers use.
inline constexpr auto& PutU16 = vokra::PutLe16;
inline constexpr auto& PutU32 = vokra::PutLe32;
inline constexpr auto& AppendU32 = vokra::AppendLe32;
inline constexpr auto& GetU16 = vokra::GetLe16;
inline constexpr auto& GetU32 = vokra::GetLe32;

}  // namespace vokra::mkgame
