/*
 * Writes a palette's colours as the bytes of one of four file formats. EncodePaletteFile first
 * checks the whole input, then builds the bytes in memory with the small append helpers; saving
 * them is left to the caller. In every format a colour's index is its position in the file, so the
 * order of colours is kept and none is dropped or merged.
 */
#include "formats/palette_file.h"

#include <algorithm>
#include <cstdio>

#include "base/strings.h"

namespace vokra {

namespace {

// The cast matters where char is signed: the bytes of a UTF-8 letter would be negative there and
// count as control characters.
bool FitsOneLine(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

void Append(std::vector<uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

// High byte first: 256 becomes 01 00.
void AppendBigEndian16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value >> 8));
  bytes.push_back(static_cast<uint8_t>(value & 0xFF));
}

// The pattern must take exactly three unsigned values. With channels up to 255 the longest result
// has 13 characters, well within the buffer.
std::string Triple(const char* pattern, const Rgb& c) {
  char line[32];
  std::snprintf(line, sizeof line, pattern, unsigned{c.r}, unsigned{c.g},
                unsigned{c.b});
  return line;
}

}  // namespace

// The dot is part of the match, so "gpl" names no kind.
std::optional<PaletteFileKind> PaletteFileKindOf(std::string_view extension) {
  const std::string e = AsciiLower(std::string(extension));
  if (e == ".gpl") return PaletteFileKind::kGpl;
  if (e == ".pal") return PaletteFileKind::kPal;
  if (e == ".act") return PaletteFileKind::kAct;
  if (e == ".hex") return PaletteFileKind::kHex;
  return std::nullopt;
}

// The checks apply to every kind, even where the format drops the title, names or transparent
// index. On failure bytes is left empty.
bool EncodePaletteFile(PaletteFileKind kind, std::string_view title,
                       std::span<const NamedColour> colours, int transparent,
                       std::vector<uint8_t>& bytes, std::string& reason) {
  bytes.clear();
  if (colours.empty() || colours.size() > kMaxPaletteColours) {
    reason = "a palette holds 1 to 256 colours, not " +
             std::to_string(colours.size());
    return false;
  }
  // The sign is tested before the cast, which would turn a negative index into a huge one. With 16
  // colours, 0 to 15 pass.
  if (transparent != kNoTransparentIndex &&
      (transparent < 0 || static_cast<size_t>(transparent) >= colours.size())) {
    reason = "the transparent index " + std::to_string(transparent) +
             " is no entry of the palette";
    return false;
  }
  // A line break in a name would start a new line in a .gpl and shift the entries after it.
  if (!FitsOneLine(title) ||
      std::any_of(colours.begin(), colours.end(),
                  [](const NamedColour& c) { return !FitsOneLine(c.name); })) {
    reason = "a palette's names are single lines without control characters";
    return false;
  }
  switch (kind) {
    case PaletteFileKind::kGpl:
      // GIMP's own layout: 16 columns suit both the sprite colours and a
      // 256-colour table (16 rows of 16) in its palette dialogs.
      Append(bytes, "GIMP Palette\nName: ");
      Append(bytes, title);
      Append(bytes, "\nColumns: 16\n");
      for (const NamedColour& c : colours) {
        Append(bytes, Triple("%3u %3u %3u\t", c.colour));
        Append(bytes, c.name);
        Append(bytes, "\n");
      }
      break;
    case PaletteFileKind::kPal:
      Append(bytes,
             "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size()) + "\r\n");
      for (const NamedColour& c : colours)
        Append(bytes, Triple("%u %u %u\r\n", c.colour));
      break;
    case PaletteFileKind::kAct:
      // Always 256 slots; the count after them says how many are used.
      bytes.assign(3 * kMaxPaletteColours, 0);
      // Three bytes a colour: index 2 fills bytes 6 to 8. Unused slots stay black, and with the
      // two numbers below the file has 772 bytes.
      for (size_t i = 0; i < colours.size(); ++i) {
        bytes[3 * i] = colours[i].colour.r;
        bytes[3 * i + 1] = colours[i].colour.g;
        bytes[3 * i + 2] = colours[i].colour.b;
      }
      AppendBigEndian16(bytes, static_cast<uint16_t>(colours.size()));
      // 0xFFFF stands for no transparent entry and cannot be mistaken for an index, which is at
      // most 255.
      AppendBigEndian16(bytes, transparent == kNoTransparentIndex
                                   ? uint16_t{0xFFFF}
                                   : static_cast<uint16_t>(transparent));
      break;
    case PaletteFileKind::kHex:
      for (const NamedColour& c : colours)
        Append(bytes, Triple("%02x%02x%02x\n", c.colour));
      break;
  }
  return true;
}

}  // namespace vokra
