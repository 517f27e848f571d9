// The full-screen display's back surface and the screen's palette, as every
// back end keeps them: ordinary memory the core draws into and the back end
// shows, so that nothing is ever lost and needs making again.
#pragma once

#include <array>
#include <cstdint>

#include "platform/scaling.h"

namespace vokra::platform {

class BackSurface {
 public:
  // Wider than the frame, as the surfaces of a full-screen display often
  // are, so that code assuming rows of 320 shows up at once.
  static constexpr int kPitch = 352;

  // The rows to draw into, and their pitch; false while already locked.
  bool Lock(uint8_t*& frame, int& pitch);
  void Unlock() { locked_ = false; }
  bool locked() const { return locked_; }

  // The colours the next show uses.
  void LoadPalette(const uint8_t* paletteRgb);

  // Black first when leaving, so that the frame is not seen stretched while
  // the window shrinks back. A fatal error may come here in the middle of a
  // draw, with the surface still locked; all of it is black now anyway.
  void BlackOut();

  const uint8_t* pixels() const { return pixels_.data(); }
  const uint8_t* palette() const { return palette_.data(); }

 private:
  std::array<uint8_t, kPitch * kFrameHeight> pixels_{};
  std::array<uint8_t, 768> palette_{};  // the screen's, black at first
  bool locked_ = false;
};

}  // namespace vokra::platform
