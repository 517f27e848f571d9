// Sprites out to and back in from "spr%04d.bmp" files, and the switch of the
// team file between TEAM3.DAT and TEAM2.DAT.
#pragma once

#include <cstdint>
#include <string>

#include "formats/sprite_record.h"

namespace vokra {

std::string SpriteBitmapName(int n);
int ExportSpriteBitmap(int n, uint8_t background, const SpriteRecord* record,
                       bool quiet);
void ExportAllSpriteBitmaps();
int ImportSpriteBitmap(int n, bool quiet);
void ImportAllSpriteBitmaps();
void SwitchTeamFile();

}  // namespace vokra
