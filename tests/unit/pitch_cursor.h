// PITCH MODE's edit cursor moved as a user moves it.
#pragma once

#include <gtest/gtest.h>

#include "base/win_codes.h"
#include "core/pitch_data.h"
#include "game_fixture.h"

namespace vokra::testing {

// In edit mode: the cursor at (x, y) of the frame, moved by the arrows,
// which inside the frame move it a tile without pushing the view.
inline void MoveEditCursorTo(Program& program, int x, int y) {
  using namespace win;
  while (Pitches().cursorX > x) program.Key(VK_LEFT);
  while (Pitches().cursorX < x) program.Key(VK_RIGHT);
  while (Pitches().cursorY > y) program.Key(VK_UP);
  while (Pitches().cursorY < y) program.Key(VK_DOWN);
  ASSERT_EQ(Pitches().cursorX, x);
  ASSERT_EQ(Pitches().cursorY, y);
}

}  // namespace vokra::testing
