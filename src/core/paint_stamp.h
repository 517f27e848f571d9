// What a drawing paints, kept so that it can be painted again without
// drawing: for text drawn the same way frame after frame and for the
// pattern numbers of the pitch view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vokra {

class PaintStamp {
 public:
  // Runs draw(image, pitch) on two blank images of width x height, one of
  // 0x00 and one of 0xFF: a pixel with the same value on both is one the
  // drawing paints. draw must stay inside the image.
  template <typename Draw>
  void Record(int width, int height, Draw draw) {
    std::vector<uint8_t>& low = Scratch(0);
    std::vector<uint8_t>& high = Scratch(1);
    low.assign(static_cast<size_t>(width) * height, 0x00);
    high.assign(static_cast<size_t>(width) * height, 0xFF);
    draw(low.data(), width);
    draw(high.data(), width);
    Keep(width, height);
  }
  // Paints the pixels onto target (rows pitch bytes apart), with the
  // recorded image's top-left corner at target; pixels at or past column
  // width or row height of the target are cut.
  void Apply(uint8_t* target, int pitch, int width, int height) const;
  // f(x, y, value) for every painted pixel, row by row.
  template <typename F>
  void ForEachPainted(F f) const {
    for (const Row& row : rows_)
      for (int k = 0; k < row.width; ++k)
        if (mask_[row.at + k]) f(row.left + k, row.y, values_[row.at + k]);
  }

 private:
  // The two blank images, shared by every stamp: the program draws on one
  // thread.
  static std::vector<uint8_t>& Scratch(int which);
  void Keep(int width, int height);
  // For each row that paints, its columns from the first painted pixel to
  // the last, in whole words of eight from a column that is a multiple of
  // eight: a mask of the painted ones and their values (0 elsewhere).
  struct Row {
    int y;
    int left;
    int width;
    size_t at;  // where its columns start in mask_ and values_
  };
  std::vector<Row> rows_;
  std::vector<uint8_t> mask_;
  std::vector<uint8_t> values_;
};

}  // namespace vokra
