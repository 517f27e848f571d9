// PICTURE MODE: the ".256" pictures one at a time, brighter or darker, and
// exchanged with bitmaps.
#pragma once

#include <cstdint>
#include <string>

#include "core/mode.h"
#include "core/pictures.h"

namespace vokra {

inline constexpr int kPictureModeIndex = 1;  // F6

// PICTURE MODE's operations.
void PictureModeEnter(int previousMode);
bool PictureModeKey(uint32_t vk, uint32_t keyData);
uint8_t* PictureModeDraw(uint8_t* frame, int pitch);

// The bitmap a picture is exchanged with: its name ending in "bmp".
std::string PictureBitmapName(const std::string& pictureName);
// Writes the picture's pixels and palette as a bitmap; true on success.
bool SavePictureBitmap(const Picture& picture);
// Replaces the current picture and its file from its bitmap; shows every
// outcome itself.
void ReplacePictureFromBitmap();

EditorMode PictureModeRecord();

}  // namespace vokra
