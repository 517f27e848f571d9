#pragma once

#include <cstdint>

namespace vokra {

// The picture of a mode whose views are not built yet: an empty frame.
uint8_t* BlankDraw(uint8_t* frame, int pitch);

}  // namespace vokra
