// Composing a frame (the mode's picture, the help overlay, the status
// message) and handing it to the back end.
#include "core/display.h"

#include "core/game_text.h"
#include "core/messages.h"
#include "core/shell.h"

namespace vokra {

namespace {
constexpr const char kCommonHelp[] =
    "F1\t\t\t\t\t- toggle help\nA\t\t\t\t\t- about\nAlt + enter\t\t\t- toggle "
    "fullscreen\nctrl + w\t\t\t\t- \rwatch for changed\nbitmaps on/off\n";
// BuildHelpText cuts the joined text to this many characters, so the end of a mode's own help is
// what gets lost.
constexpr size_t kHelpTextLimit = 4095;
}  // namespace

// The shell keeps the new surface in place of the previous one; the returned pointer is only a
// view of its pixels, so a frame pointer taken earlier must not be used after this call.
uint8_t* CreateFrameSurface(const GamePalette* palette) {
  auto surface = std::make_unique<FrameSurface>();
  surface->colours = *palette;
  Shell().displaySurface = std::move(surface);
  return Shell().displaySurface->pixels.data();
}

void SetPalette(const GamePalette* palette, uint8_t** frameSlot, int force) {
  auto& s = Shell();
  // Compared by address: different colours in the same palette object need force.
  if (!force && palette == s.currentPalette) return;
  if (s.appFlags & AF_FULLSCREEN)
    s.pendingPalette = palette;
  else
    *frameSlot = CreateFrameSurface(palette);
  s.currentPalette = palette;
}

void RequestRedraw() {
  auto& s = Shell();
  if (s.appFlags & AF_FULLSCREEN)
    PresentFrame();
  else
    s.paintPending = true;
}

std::string BuildHelpText(const EditorMode& mode) {
  std::string text = kCommonHelp;
  text += mode.helpText;
  if (text.size() > kHelpTextLimit) text.resize(kHelpTextLimit);
  return text;
}

void PresentFrame() {
  auto& s = Shell();
  auto& p = Platform();
  const bool fullScreen = (s.appFlags & AF_FULLSCREEN) != 0;
  uint8_t* frame = nullptr;
  int pitch = kFrameWidth;
  if (fullScreen) {
    // After two failed locks the frame is dropped, and a pending palette waits for the next one.
    if (!p.LockBackSurface(frame, pitch) && !p.LockBackSurface(frame, pitch))
      return;
  } else {
    frame = s.currentFrame;
    if (!frame) frame = CreateFrameSurface(&StandardPalette);
  }
  const EditorMode& mode = s.modes[s.currentMode];
  // Cleared before drawing, so that an origin from the last frame is not passed on when the mode
  // sets none.
  s.frameOrigin.reset();
  // The text below must go into the frame that draw returns, which may differ from the one passed
  // in.
  frame = mode.draw(frame, pitch);
  p.HintFrameOrigin(s.frameOrigin);
  const int colour = mode.textColour();
  if (s.appFlags & AF_HELP) {
    int placement = TEXT_VCENTRE;
    if (mode.helpOnBackground) placement |= TEXT_BACKGROUND;
    DrawGameTextAgain(BuildHelpText(mode), 16, 16, frame, pitch, false, colour,
                      placement);
  }
  const MessageState& msg = Messages();
  if (msg.visible)
    DrawGameText(msg.text.c_str(), 0, 0, frame, pitch, true, colour,
                 msg.placement);
  if (fullScreen) {
    p.PresentBackSurface(s.pendingPalette ? s.pendingPalette->data() : nullptr);
    s.pendingPalette = nullptr;
    return;
  }
  // Looked up only after drawing, because a CreateFrameSurface call during it replaces the
  // surface.
  const FrameSurface& shown = *s.displaySurface;
  p.Present(shown.pixels.data(), kFrameWidth, shown.colours.data());
  s.currentFrame = frame;
}

}  // namespace vokra
