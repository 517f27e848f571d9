// Palette files as paint programs load them: GIMP's .gpl (Inkscape and
// Krita read it too), JASC-PAL .pal, Adobe's .act colour table and the
// plain .hex list. Every entry keeps its index, so that a colour picked
// from the palette paints the index the game reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/bmp_decode.h"

namespace vokra {

enum class PaletteFileKind { kGpl, kPal, kAct, kHex };

// The kind an extension (".gpl", in any letter case) names; none for any
// other.
std::optional<PaletteFileKind> PaletteFileKindOf(std::string_view extension);

struct NamedColour {
  Rgb colour;
  std::string name;  // shown by the programs that keep names (.gpl)
};

inline constexpr size_t kMaxPaletteColours = 256;
inline constexpr int kNoTransparentIndex = -1;

// The file's bytes: title is the palette's name where the format has one,
// transparent the index an .act marks as such (kNoTransparentIndex for
// none). False with the reason for no colours or more than 256, a
// transparent index past the colours, or a title or name that a line of
// text cannot hold (control characters).
bool EncodePaletteFile(PaletteFileKind kind, std::string_view title,
                       std::span<const NamedColour> colours, int transparent,
                       std::vector<uint8_t>& bytes, std::string& reason);

}  // namespace vokra
