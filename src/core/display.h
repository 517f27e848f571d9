// Composing a frame (the mode's picture, the help overlay, the status
// message), the palette it is shown in, and handing it to the back end.
#pragma once

#include <cstdint>
#include <string>

#include "core/frame.h"
#include "core/mode.h"

namespace vokra {

void SetPalette(const GamePalette* palette, uint8_t** frameSlot, int force);
uint8_t* CreateFrameSurface(const GamePalette* palette);
void RequestRedraw();
void PresentFrame();
// Builds the help overlay text for the active mode.
std::string BuildHelpText(const EditorMode& mode);

}  // namespace vokra
