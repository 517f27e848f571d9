// Shows the core's 320x200 frames in the window's picture: the colour table
// kept for the palette and the picture's format, only the pixels that
// changed drawn and sent, and, while a view of the pitch scrolls, what the
// window showed moved within it rather than drawn again. No SDL here: the
// picture is behind WindowImage, so that all of it is tested without a
// display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/frame_convert.h"
#include "platform/platform.h"
#include "platform/sdl/window_image.h"

namespace vokra::platform {

// What the presenter needs to know of the window at a show.
struct WindowPlace {
  Size size;  // the window's client area
  // The whole window lies on the screen: the server has no picture of the
  // parts past its edges to move.
  bool onScreen = true;
  int64_t nowMicros = 0;
};

class Presenter {
 public:
  // So many small pieces cost the server more than the whole window.
  static constexpr size_t kMostExactRects = 512;
  // How long nothing is moved after a move found parts of the window
  // missing.
  static constexpr int64_t kNoMovesAfterLostMicros = 2'000'000;
  // Runs of changed rows fewer rows apart than this are sent as one
  // rectangle, so that a frame is a few rectangles at most.
  static constexpr int kRowsApartToJoin = 8;

  // Draws the frame (rows pitch bytes apart, in the palette's colours)
  // into the image, enlarged by the largest whole factor that fits the
  // picture and centred on black, and shows it. Only what changed is drawn
  // and sent while the picture and the colours are those of the last show.
  // origin: where the frame lies on the pitch, if it is a view of it.
  // False when the frame could not be shown; it is kept, and the next show
  // draws everything.
  bool Show(WindowImage& image, const uint8_t* frame, int pitch,
            const uint8_t* paletteRgb, std::optional<FrameOrigin> origin,
            const WindowPlace& place);

  // The window lost what it showed (mapped or uncovered without a
  // compositor): the kept frame, drawn whole. Nothing before the first show.
  bool ShowAgain(WindowImage& image, const WindowPlace& place);

  // Another picture takes over, or none: the next show draws everything.
  void Forget();

  // What the window shows, for the tests: 320x200 indices.
  const std::array<uint8_t, kFrameWidth * kFrameHeight>& drawn() const {
    return drawn_;
  }

 private:
  bool ShowFrame(WindowImage& image, const uint8_t* frame, int pitch,
                 bool whole, std::optional<FrameOrigin> origin,
                 const WindowPlace& place);
  void KeepForNextShow(const uint8_t* frame, int pitch);
  void CopyToDrawn(const uint8_t* frame, int pitch);
  bool UpdateTable(const WindowImage& image);
  void DrawInto(const uint8_t* frame, int pitch,
                const WindowImage::Pixels& pixels, bool all,
                std::vector<AreaRect>* exact);
  const std::vector<AreaRect>& RectsOfRuns(Size area);

  bool presented_ = false;
  std::array<uint8_t, 768> shownPalette_{};
  // The lookup from palette index to the picture's pixel value, for the
  // palette and the pixel format it was made for.
  PixelTable table_{};
  std::array<uint8_t, 768> tablePalette_{};
  uint32_t tableFormat_ = 0;
  uint32_t black_ = 0;
  bool tableValid_ = false;
  // The frame the picture holds now.
  std::array<uint8_t, kFrameWidth * kFrameHeight> drawn_{};
  // The picture's generation that shows drawn_, 0 for none.
  uint64_t drawnGeneration_ = 0;
  // Where the frame shown lies on the pitch, if it is a view of it.
  std::optional<FrameOrigin> shownOrigin_;
  // The picture holds only part of what the window shows: the server
  // moved the rest.
  bool partMovedByServer_ = false;
  int64_t noMovesUntil_ = 0;  // nowMicros before which nothing is moved
  std::vector<AreaRect> exact_;
  std::vector<FrameRows> runs_, merged_;
  std::vector<AreaRect> rects_;
};

}  // namespace vokra::platform
