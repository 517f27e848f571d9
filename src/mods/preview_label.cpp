/*
 * Draws text into an RGB image with a built-in pixel font. DrawLabel gets each character's rows
 * from RowsOf, which searches kGlyphs, and paints the set bits black, leaving other pixels as they
 * were. LabelWidth counts the same advance per character, so it matches what DrawLabel covers.
 */
#include "mods/preview_label.h"

#include <array>
#include <cstdint>

namespace vokra::mods {

namespace {

// Rows top first, each three bits with the left pixel highest.
struct Glyph {
  char c;
  std::array<uint8_t, 5> rows;
};

constexpr Glyph kGlyphs[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}},
    {'3', {7, 1, 3, 1, 7}}, {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}},
    {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 2, 2}}, {'8', {7, 5, 7, 5, 7}},
    {'9', {7, 5, 7, 1, 7}}, {'A', {2, 5, 7, 5, 5}}, {'B', {6, 5, 6, 5, 6}},
    {'C', {3, 4, 4, 4, 3}}, {'D', {6, 5, 5, 5, 6}}, {'E', {7, 4, 6, 4, 7}},
    {'F', {7, 4, 6, 4, 4}}, {'G', {3, 4, 5, 5, 3}}, {'H', {5, 5, 7, 5, 5}},
    {'I', {7, 2, 2, 2, 7}}, {'J', {1, 1, 1, 5, 2}}, {'K', {5, 5, 6, 5, 5}},
    {'L', {4, 4, 4, 4, 7}}, {'M', {5, 7, 7, 5, 5}}, {'N', {6, 5, 5, 5, 5}},
    {'O', {2, 5, 5, 5, 2}}, {'P', {6, 5, 6, 4, 4}}, {'Q', {2, 5, 5, 6, 3}},
    {'R', {6, 5, 6, 5, 5}}, {'S', {3, 4, 2, 1, 6}}, {'T', {7, 2, 2, 2, 2}},
    {'U', {5, 5, 5, 5, 7}}, {'V', {5, 5, 5, 5, 2}}, {'W', {5, 5, 7, 7, 5}},
    {'X', {5, 5, 2, 5, 5}}, {'Y', {5, 5, 2, 2, 2}}, {'Z', {7, 1, 2, 4, 7}},
    {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}}, {'_', {0, 0, 0, 0, 7}},
    {'(', {1, 2, 2, 2, 1}}, {')', {4, 2, 2, 2, 4}}, {':', {0, 2, 0, 2, 0}},
    {' ', {0, 0, 0, 0, 0}},
};
constexpr std::array<uint8_t, 5> kUnknown = {7, 5, 5, 5, 7};

std::array<uint8_t, 5> RowsOf(char c) {
  // The table has capitals only, so small letters are folded before the search.
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const Glyph& g : kGlyphs)
    if (g.c == c) return g.rows;
  return kUnknown;
}

}  // namespace

int LabelWidth(std::string_view text) {
  // Counts the blank column after the last glyph too: two characters give 16, though their ink
  // ends within 14.
  return static_cast<int>(text.size()) * kLabelAdvance;
}

void DrawLabel(std::string_view text, int x, int y, std::vector<Rgb>& image,
               int width) {
  if (width <= 0) return;
  // Rounded down, so an incomplete last row is never drawn into.
  const int height = static_cast<int>(image.size()) / width;
  for (char c : text) {
    const std::array<uint8_t, 5> rows = RowsOf(c);
    for (int r = 0; r < 5 * kLabelScale; ++r)
      for (int col = 0; col < 3 * kLabelScale; ++col) {
        // At scale 2, columns 0 and 1 test bit 2, the left pixel, and columns 4 and 5 test bit 0.
        if (!((rows[r / kLabelScale] >> (2 - col / kLabelScale)) & 1)) continue;
        const int px = x + col, py = y + r;
        // Clipped pixel by pixel, so a label partly outside still shows the rest.
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        image[static_cast<size_t>(py) * width + px] = Rgb{0, 0, 0};
      }
    x += kLabelAdvance;
  }
}

}  // namespace vokra::mods
