// The preview sheet of mod show: each item under a label naming it, with
// "before" and "after" over its two halves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/image_file.h"
#include "formats/png.h"
#include "mods/mod_package.h"

namespace vokra::mods {
namespace {

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Rgb kBeforeColour{200, 0, 0}, kAfterColour{0, 0, 200};

// A preview as mod make draws one: on white with a margin of 8, the before
// picture, a gap of 8, the after picture.
std::vector<uint8_t> PreviewOf(int beforeWidth, int afterWidth, int height) {
  const int width = beforeWidth + afterWidth + 24;
  std::vector<Rgb> p(static_cast<size_t>(width) * (height + 16), kWhite);
  for (int y = 8; y < 8 + height; ++y) {
    for (int x = 8; x < 8 + beforeWidth; ++x) p[y * width + x] = kBeforeColour;
    for (int x = 16 + beforeWidth; x < 16 + beforeWidth + afterWidth; ++x)
      p[y * width + x] = kAfterColour;
  }
  return EncodeRgbPng(width, height + 16, p);
}

struct Sheet {
  DecodedBmp image;
  Rgb At(int x, int y) const {
    return image.ColourAt(static_cast<size_t>(y) * image.width + x);
  }
  // The first column, from x0, of colour c in rows y0..y1; -1 for none.
  int FirstColumn(Rgb c, int x0, int x1, int y0, int y1) const {
    for (int x = x0; x < x1; ++x)
      for (int y = y0; y < y1; ++y)
        if (At(x, y) == c) return x;
    return -1;
  }
  int FirstRow(Rgb c, int x0, int x1) const {
    for (int y = 0; y < image.height; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) == c) return y;
    return -1;
  }
  // The label band's pixels over columns x0..x1, as a string of ink.
  std::string Ink(int x0, int x1, int y1) const {
    std::string s;
    for (int y = 0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) s += At(x, y) == kBlack ? '#' : '.';
    return s;
  }
};

Sheet SheetOf(
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& items) {
  Package package;
  for (const auto& [entry, png] : items) {
    ManifestItem m;
    m.entry = entry;
    m.preview = "previews/" + entry + ".png";
    package.manifest.items.push_back(m);
    package.previews[m.preview] = png;
  }
  return {DecodeImage(PreviewSheet(package))};
}

TEST(PreviewSheet, EachItemIsLabelledWithBeforeOverBeforeAndAfterOverAfter) {
  // Narrow sprites, whose halves are narrower than the words, a wide one,
  // and a picture of unequal halves.
  struct Case {
    const char* what;
    int beforeWidth, afterWidth;
  };
  for (const Case c : {Case{"narrow", 12, 12}, Case{"wide", 200, 200},
                       Case{"unequal", 60, 140}}) {
    SCOPED_TRACE(c.what);
    const Sheet s = SheetOf({{"sprites/TEAM1.DAT/005",
                              PreviewOf(c.beforeWidth, c.afterWidth, 30)}});
    ASSERT_TRUE(s.image.ok());
    const int w = s.image.width;
    const int beforeX = s.FirstColumn(kBeforeColour, 0, w, 0, s.image.height);
    const int afterX = s.FirstColumn(kAfterColour, 0, w, 0, s.image.height);
    const int top = s.FirstRow(kBeforeColour, 0, w);
    ASSERT_GE(beforeX, 0);
    ASSERT_GT(afterX, beforeX);
    // The halves keep their sizes and order.
    EXPECT_EQ(s.FirstColumn(kAfterColour, 0, w, 0, s.image.height),
              s.FirstColumn(kAfterColour, beforeX, w, 0, s.image.height));
    // The name, then a line with "before" starting over the before picture
    // and "after" over the after picture, all above the pictures.
    const int nameRow = s.FirstRow(kBlack, 0, w);
    ASSERT_GE(nameRow, 0);
    ASSERT_LT(nameRow, top);
    int wordsRow = -1;
    for (int y = nameRow + 1; y < top && wordsRow < 0; ++y)
      if (s.FirstColumn(kBlack, 0, w, y, y + 1) >= 0 &&
          s.FirstColumn(kBlack, 0, w, y - 1, y) < 0)
        wordsRow = y;
    ASSERT_GT(wordsRow, nameRow);
    EXPECT_EQ(s.FirstColumn(kBlack, 0, w, wordsRow, top), beforeX);
    // After "before" (letters a column apart) a wider blank, then "after"
    // starting over the after picture.
    int x = beforeX, blank = 0;
    while (x < w && blank < 4) {
      blank =
          s.FirstColumn(kBlack, x, x + 1, wordsRow, top) < 0 ? blank + 1 : 0;
      ++x;
    }
    EXPECT_EQ(s.FirstColumn(kBlack, x, w, wordsRow, top), afterX);
  }
}

TEST(PreviewSheet, TheLabelNamesTheItem) {
  const std::vector<uint8_t> png = PreviewOf(12, 12, 30);
  // Each sheet of one item: the same preview under other names.
  const auto ink = [&](const std::string& entry) {
    const Sheet s = SheetOf({{entry, png}});
    return s.Ink(0, s.image.width, s.FirstRow(kBeforeColour, 0, s.image.width));
  };
  const std::string sprite5 = ink("sprites/TEAM1.DAT/005");
  EXPECT_NE(sprite5.find('#'), std::string::npos);
  EXPECT_EQ(ink("sprites/TEAM1.DAT/005"), sprite5);
  EXPECT_NE(ink("sprites/TEAM1.DAT/006"), sprite5);
  EXPECT_NE(ink("sprites/BENCH.DAT/005"), sprite5);
  EXPECT_NE(ink("pictures/stad.256"), ink("pictures/crowd.256"));
  EXPECT_NE(ink("pitches/pitch2"), ink("pitches/pitch3"));
}

}  // namespace
}  // namespace vokra::mods
