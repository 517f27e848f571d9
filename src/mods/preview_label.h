// Labels drawn into the preview sheet of a package: a small pixel font of
// its own, so that a sheet can be made without a game's font.
#pragma once

#include <string_view>
#include <vector>

#include "formats/bmp_decode.h"

namespace vokra::mods {

// Each glyph is 3x5 pixels drawn kLabelScale times as large, one blank
// column after it.
inline constexpr int kLabelScale = 2;
inline constexpr int kLabelAdvance = 4 * kLabelScale;
inline constexpr int kLabelHeight = 5 * kLabelScale;

int LabelWidth(std::string_view text);

// text in black with its top left corner at x, y of an image width pixels
// wide (clipped to it); letters are shown as capitals, a character the font
// lacks as a box.
void DrawLabel(std::string_view text, int x, int y, std::vector<Rgb>& image,
               int width);

}  // namespace vokra::mods
