// The one rule by which every back end turns a key event into the window
// message the core receives, so that scripted and real keys agree.
#pragma once

#include <cstdint>

#include "base/win_codes.h"

namespace vokra::win {

// Windows reports the two keys of a pair under the common code.
constexpr int GenericVk(int vk) {
  switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
      return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
      return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
      return VK_MENU;
    default:
      return vk;
  }
}

constexpr bool IsModifierVk(int vk) {
  const int generic = GenericVk(vk);
  return generic == VK_SHIFT || generic == VK_CONTROL || generic == VK_MENU ||
         vk == VK_LWIN || vk == VK_RWIN;
}

// The keyboard device's code (DIK, set-1 scan codes with 0x80 on the
// extended keys) of the key with a virtual-key code; 0 for none.
uint8_t DikOfVk(int vk);

inline constexpr uint32_t kKeyDataExtended = 1u << 24;
inline constexpr uint32_t kKeyDataUp = 1u << 31;

// The key data (lParam) of a key message: repeat count 1, the scan code
// and extended-key bit from the DIK code, the Alt context bit, the previous
// state (set on repeats and releases) and the transition bit on releases.
constexpr uint32_t KeyData(uint8_t dik, bool up, bool repeat, bool altHeld) {
  uint32_t data = 1;
  data |= static_cast<uint32_t>(dik & 0x7F) << 16;
  if ((dik & 0x80) != 0) data |= kKeyDataExtended;
  if (altHeld) data |= KF_ALTDOWN_BIT;
  if (repeat || up) data |= KF_REPEAT_BIT;
  if (up) data |= kKeyDataUp;
  return data;
}

// F10, and a key pressed while Alt is held without Ctrl, are system keys;
// with Ctrl also held (as AltGr is) the key arrives as an ordinary one.
constexpr uint32_t KeyMessage(int vk, bool up, bool altHeld, bool ctrlHeld) {
  const bool system = vk == VK_F10 || (altHeld && !ctrlHeld);
  if (system) return up ? WM_SYSKEYUP : WM_SYSKEYDOWN;
  return up ? WM_KEYUP : WM_KEYDOWN;
}

}  // namespace vokra::win
