// PITCH MODE's edit cursor moved as a user moves it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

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

// In PITCH MODE: pitch index `pitch` shown in edit mode with the cursor on
// the tile of layout column `column` and row `row` below the top row (the
// layout entry (row + 1) * 42 + column); the cursor pushes the view right
// where the column lies past the first frame.
inline void EditTileOf(Program& program, int pitch, int column, int row) {
  using namespace win;
  constexpr int kTile = 16, kMaxCursorX = 304;
  program.Key(VK_F7);
  program.Key(VK_HOME);
  for (int i = 0; i < pitch; ++i) program.Key(VK_SPACE);
  program.Key('E', {VK_CONTROL});
  const int viewX = std::max(0, column * kTile - kMaxCursorX);
  MoveEditCursorTo(program, viewX > 0 ? kMaxCursorX : 0, 0);
  for (int pushed = 0; pushed < viewX; pushed += kTile) program.Key(VK_RIGHT);
  MoveEditCursorTo(program, column * kTile - viewX, row * kTile);
}

}  // namespace vokra::testing
