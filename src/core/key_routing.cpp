// The modes' activation keys, switching between modes, and the routing of a
// key-down to the exit question, a prompt, the shell's own keys or the
// active mode.
#include "base/strings.h"
#include "core/display.h"
#include "core/file_watch.h"
#include "core/messages.h"
#include "core/shell.h"

namespace vokra {

using namespace win;

namespace {

constexpr uint32_t kModeNameMs = 700;
constexpr int kModeNamePlacement = TEXT_RIGHT | TEXT_TOP;
constexpr uint32_t kAboutMs = 4000;
constexpr const char* kCreditText = "Made by the vokra-editor team";
// The high bit of an async key state: the key is down.
constexpr uint16_t kKeyDownBit = 0x8000;

// The modifiers held now, in the bits of a mode's modifier mask.
uint32_t HeldModifiers() {
  uint32_t mods = 0;
  if (KeyHeld(VK_MENU)) mods |= platform::kModAlt;
  if (KeyHeld(VK_CONTROL)) mods |= platform::kModControl;
  if (KeyHeld(VK_SHIFT)) mods |= platform::kModShift;
  if (KeyHeld(VK_LWIN) || KeyHeld(VK_RWIN)) mods |= platform::kModWin;
  return mods;
}

}  // namespace

void BuildModeKeyTable() {
  auto& s = Shell();
  s.modeKeyTable.fill(kModeCount);
  for (int m = 0; m < kModeCount; ++m)
    s.modeKeyTable[s.modes[m].activationKey & 0xFF] = static_cast<uint8_t>(m);
}

void ShowModeName(int mode) {
  ShowMessage(Shell().modes[mode].name, kModeNameMs, kModeNamePlacement);
}

void SwitchMode(int mode) {
  auto& s = Shell();
  const int old = s.currentMode;
  s.currentMode = mode;
  s.modes[old].leave(mode);
  s.modes[mode].enter(old);
  ShowModeName(mode);
}

bool KeyHeld(int vk) {
  return (static_cast<uint16_t>(Platform().AsyncKeyState(vk)) & kKeyDownBit) !=
         0;
}

void RouteKeyDown(uint32_t vk, uint32_t keyData) {
  auto& s = Shell();
  if (s.exitPending) {
    if (HandleExitKey(vk)) RequestRedraw();
    return;
  }
  if (auto capture = Messages().keyCapture) {
    if (capture(vk, keyData)) RequestRedraw();
    return;
  }
  if (vk == VK_ESCAPE) {
    s.exitPending = true;
    s.modes[s.currentMode].leave(s.currentMode);
    HandleExitKey(VK_ESCAPE);
    RequestRedraw();
    return;
  }
  if (vk == 'A') {
    ShowMessage(
        Format("%s %s\n%s", kProgramTitle, kProgramVersion, kCreditText),
        kAboutMs, kCentredMessage);
    RequestRedraw();
    return;
  }
  if (vk == VK_F1) {
    s.appFlags ^= AF_HELP;
    RequestRedraw();
    return;
  }
  if (vk == 'W' && KeyHeld(VK_CONTROL)) {
    ToggleWatching();
    RequestRedraw();
    return;
  }
  const uint8_t m = vk < 256 ? s.modeKeyTable[vk] : kModeCount;
  if (m < kModeCount && (s.modes[m].modifierMask == 0 ||
                         HeldModifiers() == s.modes[m].modifierMask)) {
    SwitchMode(m);
    RequestRedraw();
    return;
  }
  if (s.modes[s.currentMode].key(vk, keyData)) RequestRedraw();
}

}  // namespace vokra
