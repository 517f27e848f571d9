// The demo highlight and replay files, played out by the match simulation.
#pragma once

#include <span>
#include <vector>

#include "formats/sprite_record.h"
#include "mkgame/named_file.h"

namespace vokra::mkgame {

// table: the 1334 sprites as the editor loads them (for the hot spots of
// the sprites the frames show).
std::vector<NamedFile> BuildDemoRecordings(std::span<const SpriteRecord> table);

}  // namespace vokra::mkgame
