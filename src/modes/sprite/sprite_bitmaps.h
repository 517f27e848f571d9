// Sprites out to and back in from "spr%04d.bmp" files, and the switch of the
// team file between TEAM3.DAT and TEAM2.DAT.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "formats/bmp.h"
#include "formats/bmp_decode.h"
#include "formats/sprite_record.h"

namespace vokra {

// Where an export keeps a sprite's transparent pixels, and the largest
// sprite a bitmap may give.
inline constexpr uint8_t kSpriteTransparentIndex = 16;
inline constexpr int kMaxSpriteWidth = 320;
inline constexpr int kMaxSpriteHeight = 200;

// The colour table a sprite is exported with: the sixteen sprite colours
// and, as entry 16, the background (an index of StandardPalette) that
// marks its transparent pixels.
std::vector<RgbQuad> SpriteColours(uint8_t background);
// The sprite as its export holds it, rows stride apart: its colour values,
// 16 where transparent.
std::vector<uint8_t> SpriteIndices(const SpriteRecord& record, int stride);
// An image's pixels as sprite values (0 transparent, 1..15) by the rules of
// Insert: index for index where the export's colours are kept, otherwise by
// colour against the colours exported on this background (record: the
// sprite now, which settles colours the background shares). False with the
// reason when a colour is not a sprite colour.
bool SpriteValuesOf(const DecodedBmp& bmp, const SpriteRecord& record,
                    uint8_t background, std::vector<uint8_t>& values,
                    std::string& reason);
// Gives sprite n these width x height values, marking its file changed and
// the program unsaved. False (nothing changed) for a size beyond 320 x 200
// or when memory runs out.
bool ReplaceSpritePixels(int n, int width, int height,
                         std::span<const uint8_t> values);

std::string SpriteBitmapName(int n);
bool ExportSpriteBitmap(int n, uint8_t background, const SpriteRecord* record,
                        bool quiet);
void ExportAllSpriteBitmaps();
bool ImportSpriteBitmap(int n, bool quiet);
// Sprite n from the bitmap NAME, by Insert's rules and with its refusals;
// done is the message of a replacement.
bool ImportSpriteBitmapFile(int n, const std::string& name,
                            const std::string& done, bool quiet);
// The sprite a bitmap's name is for (sprNNNN.bmp or .png, any case), or -1.
int SpriteOfBitmapName(const std::string& name);
void ImportAllSpriteBitmaps();
void SwitchTeamFile();

}  // namespace vokra
