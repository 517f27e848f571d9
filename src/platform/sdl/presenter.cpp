#include "platform/sdl/presenter.h"

#include <algorithm>
#include <cstring>

#include "base/copy_block.h"

namespace vokra::platform {

bool Presenter::Show(WindowImage& image, const uint8_t* frame, int pitch,
                     const uint8_t* paletteRgb,
                     std::optional<FrameOrigin> origin,
                     const WindowPlace& place) {
  std::memcpy(shownPalette_.data(), paletteRgb, shownPalette_.size());
  presented_ = true;
  return ShowFrame(image, frame, pitch, false, origin, place);
}

bool Presenter::ShowAgain(WindowImage& image, const WindowPlace& place) {
  if (!presented_) return true;
  return ShowFrame(image, drawn_.data(), kFrameWidth, true, shownOrigin_,
                   place);
}

void Presenter::Forget() {
  drawnGeneration_ = 0;
  partMovedByServer_ = false;
  shownOrigin_.reset();
  presented_ = false;
}

// The frame is read once, where it was drawn; what the picture holds is
// kept in drawn_, so that the window can be drawn again at any time,
// whatever its size, without the core.
//
// While a view of the pitch scrolls, most of the frame is what the window
// showed, moved: the server moves it within the window, and only what
// differs from the moved picture is drawn (a tenth of what changed in place
// while a replay plays). The picture then no longer holds all the window
// shows, so exactly the pixels drawn are sent until the window is drawn
// whole again.
bool Presenter::ShowFrame(WindowImage& image, const uint8_t* frame, int pitch,
                          bool whole, std::optional<FrameOrigin> origin,
                          const WindowPlace& place) {
  const WindowImage::Pixels* pixels =
      image.Acquire(place.size.width, place.size.height);
  if (pixels == nullptr) {
    KeepForNextShow(frame, pitch);
    return false;
  }
  const Size area{pixels->width, pixels->height};
  const bool newColours = UpdateTable(image);
  // A move that found parts of the window missing (under another window,
  // without a compositor) was wrong there for a frame; the window is drawn
  // whole, and not moved for a while.
  const bool lost = image.TakeMissingPicture();
  if (lost) noMovesUntil_ = place.nowMicros + kNoMovesAfterLostMicros;
  const bool all =
      whole || newColours || lost || image.generation() != drawnGeneration_;
  const FrameRect fit = FitFrame(area);
  const bool uncropped = fit.left >= 0 && fit.top >= 0 &&
                         fit.left + fit.width <= area.width &&
                         fit.top + fit.height <= area.height;
  if (!all && image.CanCopy() && uncropped && origin && shownOrigin_ &&
      place.onScreen && place.nowMicros >= noMovesUntil_) {
    const FrameMove move{origin->x - shownOrigin_->x,
                         origin->y - shownOrigin_->y};
    if (move.moved()) {
      MoveDrawn(drawn_.data(), frame, pitch, move);
      image.Copy(MovedPart(area, move));
      partMovedByServer_ = true;
    }
  }
  if (all) partMovedByServer_ = false;
  DrawInto(frame, pitch, *pixels, all, partMovedByServer_ ? &exact_ : nullptr);
  if (partMovedByServer_ && exact_.size() > kMostExactRects) {
    partMovedByServer_ = false;
    DrawInto(frame, pitch, *pixels, true, nullptr);
  }
  image.EndDrawing();
  shownOrigin_ = origin;
  if (runs_.empty()) return true;  // the window shows this frame already
  drawnGeneration_ = 0;            // until it is shown
  if (!image.Show(partMovedByServer_ ? exact_ : RectsOfRuns(area)))
    return false;
  drawnGeneration_ = image.generation();
  return true;
}

void Presenter::CopyToDrawn(const uint8_t* frame, int pitch) {
  CopyRows(drawn_.data(), kFrameWidth, frame, pitch, kFrameWidth, kFrameHeight);
}

void Presenter::KeepForNextShow(const uint8_t* frame, int pitch) {
  if (frame != drawn_.data()) CopyToDrawn(frame, pitch);
  drawnGeneration_ = 0;
}

// Made again only when the palette or the picture's pixel format has
// changed. True when it was made again.
bool Presenter::UpdateTable(const WindowImage& image) {
  const uint32_t format = image.PixelFormat();
  if (tableValid_ && tableFormat_ == format && tablePalette_ == shownPalette_)
    return false;
  const auto map = [&image](uint8_t r, uint8_t g, uint8_t b) {
    return image.MapRgb(r, g, b);
  };
  table_ = MakePixelTable(shownPalette_.data(), map);
  black_ = map(0, 0, 0);
  tableFormat_ = format;
  tablePalette_ = shownPalette_;
  tableValid_ = true;
  return true;
}

// Everything, or only the pixels that differ from drawn_. runs_ says which
// frame rows it drew, empty for none.
void Presenter::DrawInto(const uint8_t* frame, int pitch,
                         const WindowImage::Pixels& pixels, bool all,
                         std::vector<AreaRect>* exact) {
  const Size area{pixels.width, pixels.height};
  runs_.clear();
  if (exact) exact->clear();
  if (all) {
    ConvertFrame(frame, pitch, table_, black_, pixels.data, pixels.pitch, area);
    if (frame != drawn_.data()) CopyToDrawn(frame, pitch);
    runs_.push_back({});
  } else {
    // Only what changed is drawn: each frame pixel drawn is 64 bytes of
    // the window's picture written, which the display server then reads.
    ConvertChangedPixels(frame, pitch, table_, black_, drawn_.data(),
                         pixels.data, pixels.pitch, area, runs_, exact);
  }
}

// The window areas that show the rows drawn: runs a few rows apart go
// together.
const std::vector<AreaRect>& Presenter::RectsOfRuns(Size area) {
  rects_.clear();
  if (!runs_.empty() && runs_.front().All()) {
    rects_.push_back({0, 0, area.width, area.height});
    return rects_;
  }
  const FrameRect fit = FitFrame(area);
  const int left = std::max(0, fit.left);
  const int right = std::min(area.width, fit.left + fit.width);
  merged_.clear();
  for (const FrameRows& run : runs_) {
    if (!merged_.empty() && run.first - merged_.back().end < kRowsApartToJoin)
      merged_.back().end = run.end;
    else
      merged_.push_back(run);
  }
  for (const FrameRows& run : merged_) {
    const FrameRows rows = AreaRowsOf(run, area);
    if (rows.end > rows.first && right > left)
      rects_.push_back({left, rows.first, right - left, rows.end - rows.first});
  }
  return rects_;
}

}  // namespace vokra::platform
