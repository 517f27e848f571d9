#include "formats/bmp_colours.h"

#include <algorithm>
#include <unordered_map>

namespace vokra {

namespace {

bool ChannelMatches(uint8_t table, uint8_t pixel, int bits) {
  if (bits >= 8) return table == pixel;
  // The widened value keeps the file's bits at its top.
  const unsigned raw = pixel >> (8 - bits);
  const unsigned max = (1u << bits) - 1;
  return raw == static_cast<unsigned>(table >> (8 - bits)) ||
         raw == (table * max + 127) / 255;
}

bool Matches(const Rgb& table, const Rgb& pixel, const int bits[3]) {
  return ChannelMatches(table.r, pixel.r, bits[0]) &&
         ChannelMatches(table.g, pixel.g, bits[1]) &&
         ChannelMatches(table.b, pixel.b, bits[2]);
}

std::vector<uint8_t> Candidates(const Rgb& colour, std::span<const Rgb> table,
                                const int bits[3]) {
  std::vector<uint8_t> found;
  for (size_t i = 0; i < table.size() && i < 256; ++i)
    if (Matches(table[i], colour, bits))
      found.push_back(static_cast<uint8_t>(i));
  return found;
}

bool Contains(const std::vector<uint8_t>& set, size_t index) {
  return index < 256 && std::find(set.begin(), set.end(),
                                  static_cast<uint8_t>(index)) != set.end();
}

}  // namespace

std::vector<Rgb> ColoursOf(std::span<const RgbQuad> table) {
  std::vector<Rgb> out;
  out.reserve(table.size());
  for (const RgbQuad& q : table) out.push_back({q[2], q[1], q[0]});
  return out;
}

bool KeepsIndices(const DecodedBmp& bmp, std::span<const Rgb> table) {
  if (!bmp.indexed()) return false;
  bool same[256];
  for (size_t i = 0; i < 256; ++i)
    same[i] = i >= bmp.colours.size() ||
              (i < table.size() && bmp.colours[i] == table[i]);
  return std::all_of(bmp.indices.begin(), bmp.indices.end(),
                     [&](uint8_t v) { return same[v]; });
}

ColourMapping MapToExportColours(const DecodedBmp& bmp,
                                 std::span<const Rgb> table,
                                 std::span<const uint8_t> current,
                                 int noGuess) {
  ColourMapping out;
  const size_t count =
      static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height);
  const bool indexed = bmp.indexed();
  // A pixel its alpha makes fully transparent is noGuess (the transparent
  // index) whatever colour the file keeps under it. One of a colour key is
  // that colour, which a program gave the background (a sprite colour may
  // share it), and is read by colour as any other.
  const bool clearAsTransparent = noGuess >= 0 && !bmp.clear.empty();
  bool clearKept = true;
  for (size_t p = 0; clearAsTransparent && indexed && p < bmp.clear.size(); ++p)
    clearKept = clearKept &&
                (bmp.clear[p] != kClearByAlpha || bmp.indices[p] == noGuess);
  if (clearKept && KeepsIndices(bmp, table)) {
    out.ok = true;
    out.indices = bmp.indices;
    return out;
  }
  const bool hinted = current.size() == count;
  const bool keepsTransparentEntry =
      indexed && noGuess >= 0 &&
      static_cast<size_t>(noGuess) < bmp.colours.size() &&
      static_cast<size_t>(noGuess) < table.size() &&
      bmp.colours[static_cast<size_t>(noGuess)] ==
          table[static_cast<size_t>(noGuess)];
  // Few distinct colours in any of our items: each is looked up once.
  std::unordered_map<uint32_t, std::vector<uint8_t>> known;
  std::vector<uint8_t> indices(count);
  for (size_t p = 0; p < count; ++p) {
    if (clearAsTransparent && bmp.clear[p] == kClearByAlpha) {
      indices[p] = static_cast<uint8_t>(noGuess);
      continue;
    }
    const Rgb c = bmp.ColourAt(p);
    const uint32_t key = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    auto it = known.find(key);
    if (it == known.end())
      it = known.emplace(key, Candidates(c, table, bmp.channelBits)).first;
    const std::vector<uint8_t>& set = it->second;
    if (set.empty()) {
      out.missing = c;
      return out;
    }
    // Between the transparent index and a colour it shares, the file's own
    // index tells only where its table keeps the transparent entry in
    // place; a rebuilt table has the colour wherever it put it.
    const bool ownTells = set.size() == 1 ||
                          !Contains(set, static_cast<size_t>(noGuess)) ||
                          keepsTransparentEntry;
    if (indexed && ownTells && Contains(set, bmp.indices[p]))
      indices[p] = bmp.indices[p];
    else if (hinted && Contains(set, current[p]))
      indices[p] = current[p];
    else if (set.size() > 1 && Contains(set, static_cast<size_t>(noGuess))) {
      out.missing = c;
      out.ambiguous = true;
      return out;
    } else {
      indices[p] = set.front();
    }
  }
  out.ok = true;
  out.indices = std::move(indices);
  return out;
}

}  // namespace vokra
