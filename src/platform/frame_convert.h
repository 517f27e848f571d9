// The 8-bit frame turned into a 32-bit picture of a screen area: each index
// looked up in a 256-entry table of the target's pixel values, the frame
// enlarged by the fit's whole factor and centred, the rest of the area
// black. Written once for every back end that has no GPU to do it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/scaling.h"

namespace vokra::platform {

using PixelTable = std::array<uint32_t, 256>;

// The table for a palette of 8-bit RGB triples; map gives the target's
// value of one colour.
template <typename MapRgb>
PixelTable MakePixelTable(const uint8_t* paletteRgb, MapRgb map) {
  PixelTable table{};
  for (int i = 0; i < 256; ++i)
    table[i] =
        map(paletteRgb[3 * i], paletteRgb[3 * i + 1], paletteRgb[3 * i + 2]);
  return table;
}

// Frame rows first .. end - 1.
struct FrameRows {
  int first = 0;
  int end = kFrameHeight;
  bool All() const { return first <= 0 && end >= kFrameHeight; }
};

// The area rows that show frame rows, cut to the area: [first, end).
FrameRows AreaRowsOf(FrameRows rows, Size area);

// Draws the frame (320x200 indices, rows framePitch bytes apart) into a
// target of area.width x area.height 32-bit pixels, rows targetPitch bytes
// apart, as FitFrame(area) places it; black (the target's value of it) all
// around. A fit larger than the area is cropped. With only some frame rows
// asked for, only the area rows that show them are drawn.
void ConvertFrame(const uint8_t* frame, int framePitch, const PixelTable& table,
                  uint32_t black, void* target, int targetPitch, Size area,
                  FrameRows rows = {});

// A rectangle of an area, in its pixels.
struct AreaRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Brings a target that shows `drawn` (a 320x200 frame, rows of 320, as
// ConvertFrame drew it into the same area) up to the frame: only the runs
// of 4 frame pixels that differ are converted, and drawn is updated with
// them. The frame rows that changed are appended to changed, as runs. A
// fit that is cropped is drawn whole. With exact set, also the area
// rectangles that the runs of four drawn cover, exactly: runs at the same
// columns in rows that follow on make one rectangle. Only the pixels drawn
// this time lie in them, for a target of which the rest is out of date.
void ConvertChangedPixels(const uint8_t* frame, int framePitch,
                          const PixelTable& table, uint32_t black,
                          uint8_t* drawn, void* target, int targetPitch,
                          Size area, std::vector<FrameRows>& changed,
                          std::vector<AreaRect>* exact = nullptr);

// The frame moved by (dx, dy) frame pixels: what showed at (x + dx, y + dy)
// shows at (x, y) now. moved: some of the frame stays in view, moved.
struct FrameMove {
  int dx = 0;
  int dy = 0;
  bool moved() const;
};

// drawn (as ConvertChangedPixels keeps it) moved that way; where the move
// uncovers pixels, a value differing from the frame's, so that they count
// as changed. Nothing for a move that is not moved().
void MoveDrawn(uint8_t* drawn, const uint8_t* frame, int framePitch,
               FrameMove move);

// The area rectangle that holds what stays in view, and where it goes, for
// an area that shows the frame as FitFrame places it, uncropped.
struct AreaCopy {
  AreaRect from;
  int toLeft = 0;
  int toTop = 0;
};
AreaCopy MovedPart(Size area, FrameMove move);

}  // namespace vokra::platform
