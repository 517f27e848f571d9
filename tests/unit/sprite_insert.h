// A sprite replaced as a user replaces it in SPRITE MODE: a bitmap of its
// own written where the mode reads it, the sprite shown through the "go to
// sprite" prompt, and Insert.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/win_codes.h"
#include "core/messages.h"
#include "core/shell.h"
#include "formats/image_file.h"
#include "game_fixture.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "modes/sprite/sprite_mode.h"

namespace vokra::testing {

// Sprite n becomes width x height pixels of one sprite colour.
inline void InsertSpriteBitmap(Program& program, int n, int width, int height,
                               uint8_t colour) {
  using namespace win;
  if (Shell().currentMode != kSpriteModeIndex) program.Key(VK_F5);
  const std::vector<uint8_t> pixels(static_cast<size_t>(width * height),
                                    colour);
  WriteFile(SpriteBitmapName(n),
            EncodeIndexedImage(ImageKind::kBmp, width, height, pixels, width,
                               SpriteColours(SpriteMode().background)));
  program.Key('G');
  for (char d : std::to_string(n)) program.Key(d);
  program.Key(VK_RETURN);
  program.Key(VK_INSERT);
  ASSERT_EQ(Messages().text, "Sprite replaced OK") << n;
}

}  // namespace vokra::testing
