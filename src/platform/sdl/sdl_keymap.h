// The SDL back end's key table: SDL key codes to virtual-key codes, the
// reverse map, scan codes to keyboard-device (DIK) codes, and the key data
// and message type of a key event as the core expects them.
//
// SDL2's scan codes are the USB HID keyboard usages, and its key codes are
// the character a key types or, for the other keys, the scan code with bit
// 30 set. Both are fixed for the whole of SDL2, so they are written here as
// numbers: this header needs no SDL header and the unit tests can use the
// tables directly. sdl_keymap.cpp checks the numbers against SDL's names.
#pragma once

#include <array>
#include <cstdint>

#include "base/key_message.h"
#include "base/win_codes.h"

namespace vokra::platform::sdlkeys {

// Scan codes (USB HID usages).
namespace sc {
inline constexpr int32_t kA = 4;
inline constexpr int32_t kZ = 29;
inline constexpr int32_t k1 = 30;
inline constexpr int32_t k9 = 38;
inline constexpr int32_t k0 = 39;
inline constexpr int32_t kReturn = 40;
inline constexpr int32_t kEscape = 41;
inline constexpr int32_t kBackspace = 42;
inline constexpr int32_t kTab = 43;
inline constexpr int32_t kSpace = 44;
inline constexpr int32_t kMinus = 45;
inline constexpr int32_t kEquals = 46;
inline constexpr int32_t kLeftBracket = 47;
inline constexpr int32_t kRightBracket = 48;
inline constexpr int32_t kBackslash = 49;
inline constexpr int32_t kSemicolon = 51;
inline constexpr int32_t kApostrophe = 52;
inline constexpr int32_t kGrave = 53;
inline constexpr int32_t kComma = 54;
inline constexpr int32_t kPeriod = 55;
inline constexpr int32_t kSlash = 56;
inline constexpr int32_t kCapsLock = 57;
inline constexpr int32_t kF1 = 58;
inline constexpr int32_t kF10 = 67;
inline constexpr int32_t kF11 = 68;
inline constexpr int32_t kF12 = 69;
inline constexpr int32_t kPrintScreen = 70;
inline constexpr int32_t kScrollLock = 71;
inline constexpr int32_t kPause = 72;
inline constexpr int32_t kInsert = 73;
inline constexpr int32_t kHome = 74;
inline constexpr int32_t kPageUp = 75;
inline constexpr int32_t kDelete = 76;
inline constexpr int32_t kEnd = 77;
inline constexpr int32_t kPageDown = 78;
inline constexpr int32_t kRight = 79;
inline constexpr int32_t kLeft = 80;
inline constexpr int32_t kDown = 81;
inline constexpr int32_t kUp = 82;
inline constexpr int32_t kNumLock = 83;
inline constexpr int32_t kKpDivide = 84;
inline constexpr int32_t kKpMultiply = 85;
inline constexpr int32_t kKpMinus = 86;
inline constexpr int32_t kKpPlus = 87;
inline constexpr int32_t kKpEnter = 88;
inline constexpr int32_t kKp1 = 89;
inline constexpr int32_t kKp2 = 90;
inline constexpr int32_t kKp3 = 91;
inline constexpr int32_t kKp4 = 92;
inline constexpr int32_t kKp5 = 93;
inline constexpr int32_t kKp6 = 94;
inline constexpr int32_t kKp7 = 95;
inline constexpr int32_t kKp8 = 96;
inline constexpr int32_t kKp9 = 97;
inline constexpr int32_t kKp0 = 98;
inline constexpr int32_t kKpPeriod = 99;
inline constexpr int32_t kNonUsBackslash = 100;
inline constexpr int32_t kApplication = 101;
inline constexpr int32_t kF13 = 104;
inline constexpr int32_t kF15 = 106;
inline constexpr int32_t kF24 = 115;
inline constexpr int32_t kLCtrl = 224;
inline constexpr int32_t kLShift = 225;
inline constexpr int32_t kLAlt = 226;
inline constexpr int32_t kLGui = 227;
inline constexpr int32_t kRCtrl = 228;
inline constexpr int32_t kRShift = 229;
inline constexpr int32_t kRAlt = 230;
inline constexpr int32_t kRGui = 231;
}  // namespace sc

// The key code of a key that types no character.
constexpr int32_t ScancodeKey(int32_t scancode) { return scancode | (1 << 30); }

// Key codes of the keys whose code is their character.
namespace key {
inline constexpr int32_t kBackspace = 0x08;
inline constexpr int32_t kTab = 0x09;
inline constexpr int32_t kReturn = 0x0D;
inline constexpr int32_t kEscape = 0x1B;
inline constexpr int32_t kSpace = 0x20;
inline constexpr int32_t kDelete = 0x7F;
}  // namespace key

// Virtual-key codes the core has no name for but a keyboard has keys for.
inline constexpr int kVkPause = 0x13;
inline constexpr int kVkCapital = 0x14;
inline constexpr int kVkSnapshot = 0x2C;
inline constexpr int kVkApps = 0x5D;
inline constexpr int kVkNumpad0 = 0x60;
inline constexpr int kVkNumpad1 = 0x61;
inline constexpr int kVkMultiply = 0x6A;
inline constexpr int kVkDecimal = 0x6E;
inline constexpr int kVkDivide = 0x6F;
inline constexpr int kVkF13 = 0x7C;
inline constexpr int kVkNumLock = 0x90;
inline constexpr int kVkScroll = 0x91;
inline constexpr int kVkOem1 = 0xBA;  // ;:
inline constexpr int kVkOemPlus = 0xBB;
inline constexpr int kVkOemComma = 0xBC;
inline constexpr int kVkOemMinus = 0xBD;
inline constexpr int kVkOemPeriod = 0xBE;
inline constexpr int kVkOem2 = 0xBF;  // /?
inline constexpr int kVkOem3 = 0xC0;  // `~
inline constexpr int kVkOem4 = 0xDB;  // [{
inline constexpr int kVkOem5 = 0xDC;  // \|
inline constexpr int kVkOem6 = 0xDD;  // ]}
inline constexpr int kVkOem7 = 0xDE;  // '"
inline constexpr int kVkOem102 = 0xE2;

// One row of the key table: key codes first..last map in step to the
// virtual-key codes from vk on. An alias is a second key for a code that
// already has its own (keypad Enter); it is left out of the reverse map.
struct KeyRange {
  int32_t first = 0;
  int32_t last = 0;
  int vk = 0;
  bool alias = false;
};

constexpr KeyRange Keys(int32_t first, int32_t last, int vk) {
  return {first, last, vk, false};
}
constexpr KeyRange Key(int32_t native, int vk) {
  return {native, native, vk, false};
}
constexpr KeyRange Alias(int32_t native, int vk) {
  return {native, native, vk, true};
}

inline constexpr KeyRange kKeyTable[] = {
    Keys('a', 'z', 'A'),
    Keys('0', '9', '0'),
    Keys(ScancodeKey(sc::kF1), ScancodeKey(sc::kF12), win::VK_F1),
    Keys(ScancodeKey(sc::kF13), ScancodeKey(sc::kF24), kVkF13),
    Keys(ScancodeKey(sc::kKp1), ScancodeKey(sc::kKp9), kVkNumpad1),
    Key(ScancodeKey(sc::kKp0), kVkNumpad0),
    Key(ScancodeKey(sc::kKpPlus), win::VK_ADD),
    Key(ScancodeKey(sc::kKpMinus), win::VK_SUBTRACT),
    Key(ScancodeKey(sc::kKpMultiply), kVkMultiply),
    Key(ScancodeKey(sc::kKpDivide), kVkDivide),
    Key(ScancodeKey(sc::kKpPeriod), kVkDecimal),
    Alias(ScancodeKey(sc::kKpEnter), win::VK_RETURN),
    Key(ScancodeKey(sc::kLeft), win::VK_LEFT),
    Key(ScancodeKey(sc::kUp), win::VK_UP),
    Key(ScancodeKey(sc::kRight), win::VK_RIGHT),
    Key(ScancodeKey(sc::kDown), win::VK_DOWN),
    Key(ScancodeKey(sc::kHome), win::VK_HOME),
    Key(ScancodeKey(sc::kEnd), win::VK_END),
    Key(ScancodeKey(sc::kPageUp), win::VK_PRIOR),
    Key(ScancodeKey(sc::kPageDown), win::VK_NEXT),
    Key(ScancodeKey(sc::kInsert), win::VK_INSERT),
    Key(key::kDelete, win::VK_DELETE),
    Key(key::kEscape, win::VK_ESCAPE),
    Key(key::kReturn, win::VK_RETURN),
    Key(key::kSpace, win::VK_SPACE),
    Key(key::kBackspace, win::VK_BACK),
    Key(key::kTab, win::VK_TAB),
    Key(ScancodeKey(sc::kLShift), win::VK_LSHIFT),
    Key(ScancodeKey(sc::kRShift), win::VK_RSHIFT),
    Key(ScancodeKey(sc::kLCtrl), win::VK_LCONTROL),
    Key(ScancodeKey(sc::kRCtrl), win::VK_RCONTROL),
    Key(ScancodeKey(sc::kLAlt), win::VK_LMENU),
    Key(ScancodeKey(sc::kRAlt), win::VK_RMENU),
    Key(ScancodeKey(sc::kLGui), win::VK_LWIN),
    Key(ScancodeKey(sc::kRGui), win::VK_RWIN),
    Key(ScancodeKey(sc::kApplication), kVkApps),
    Key(ScancodeKey(sc::kCapsLock), kVkCapital),
    Key(ScancodeKey(sc::kNumLock), kVkNumLock),
    Key(ScancodeKey(sc::kScrollLock), kVkScroll),
    Key(ScancodeKey(sc::kPause), kVkPause),
    Key(ScancodeKey(sc::kPrintScreen), kVkSnapshot),
    Key(ScancodeKey(sc::kNonUsBackslash), kVkOem102),
    Key('-', kVkOemMinus),
    Key('=', kVkOemPlus),
    Key('[', kVkOem4),
    Key(']', kVkOem6),
    Key('\\', kVkOem5),
    Key(';', kVkOem1),
    Key('\'', kVkOem7),
    Key('`', kVkOem3),
    Key(',', kVkOemComma),
    Key('.', kVkOemPeriod),
    Key('/', kVkOem2),
};

// The key code a scan code has on a US layout: the fallback for keys whose
// key code under the user's layout is not in the table (letters of a
// non-Latin layout, accented letters), so that they still get the code of
// their position, as Windows gives them.
constexpr int32_t UsKeyForScancode(int32_t scancode) {
  if (scancode >= sc::kA && scancode <= sc::kZ) {
    return 'a' + (scancode - sc::kA);
  }
  if (scancode >= sc::k1 && scancode <= sc::k9) {
    return '1' + (scancode - sc::k1);
  }
  switch (scancode) {
    case sc::k0:
      return '0';
    case sc::kReturn:
      return key::kReturn;
    case sc::kEscape:
      return key::kEscape;
    case sc::kBackspace:
      return key::kBackspace;
    case sc::kTab:
      return key::kTab;
    case sc::kSpace:
      return key::kSpace;
    case sc::kDelete:
      return key::kDelete;
    case sc::kMinus:
      return '-';
    case sc::kEquals:
      return '=';
    case sc::kLeftBracket:
      return '[';
    case sc::kRightBracket:
      return ']';
    case sc::kBackslash:
      return '\\';
    case sc::kSemicolon:
      return ';';
    case sc::kApostrophe:
      return '\'';
    case sc::kGrave:
      return '`';
    case sc::kComma:
      return ',';
    case sc::kPeriod:
      return '.';
    case sc::kSlash:
      return '/';
    default:
      return ScancodeKey(scancode);
  }
}

// The virtual-key code of an SDL key code, 0 when the table has none.
constexpr int VkForKey(int32_t keyCode) {
  for (const KeyRange& range : kKeyTable) {
    if (keyCode >= range.first && keyCode <= range.last) {
      return range.vk + (keyCode - range.first);
    }
  }
  return 0;
}

// The virtual-key code of a key event: by key code, else by position.
constexpr int VkFor(int32_t keyCode, int32_t scancode) {
  const int vk = VkForKey(keyCode);
  return vk != 0 ? vk : VkForKey(UsKeyForScancode(scancode));
}

// Every row well formed, no key code in two rows, and no virtual-key code
// reached from two keys other than through an alias: then the reverse map
// below is a true inverse.
constexpr bool KeyTableIsUnique() {
  std::array<int, 256> uses{};
  constexpr int kCount = sizeof(kKeyTable) / sizeof(kKeyTable[0]);
  for (int i = 0; i < kCount; ++i) {
    const KeyRange& a = kKeyTable[i];
    if (a.first > a.last || a.vk <= 0 || a.vk + (a.last - a.first) > 0xFE) {
      return false;
    }
    for (int j = i + 1; j < kCount; ++j) {
      const KeyRange& b = kKeyTable[j];
      if (a.first <= b.last && b.first <= a.last) return false;
    }
    if (!a.alias) {
      for (int32_t k = a.first; k <= a.last; ++k) {
        if (uses[a.vk + (k - a.first)]++ != 0) return false;
      }
    }
  }
  for (const KeyRange& a : kKeyTable) {
    if (a.alias && uses[a.vk] == 0) return false;
  }
  return true;
}
static_assert(KeyTableIsUnique(), "the key table maps two keys to one code");

constexpr std::array<int32_t, 256> BuildKeyByVk() {
  std::array<int32_t, 256> map{};
  for (const KeyRange& range : kKeyTable) {
    if (range.alias) continue;
    for (int32_t k = range.first; k <= range.last; ++k) {
      map[range.vk + (k - range.first)] = k;
    }
  }
  return map;
}
inline constexpr std::array<int32_t, 256> kKeyByVk = BuildKeyByVk();

// The SDL key code of a virtual-key code, 0 when there is none.
constexpr int32_t KeyForVk(int vk) {
  return vk >= 0 && vk < 256 ? kKeyByVk[vk] : 0;
}

// --- keyboard-device codes ------------------------------------------------

// Scan code -> DIK code. DIK codes are the PC keyboard's set-1 scan codes,
// with 0x80 added for the keys that send the 0xE0 prefix.
struct ScanRange {
  int32_t first = 0;
  int32_t last = 0;
  uint8_t dik = 0;
};

// A..Z in alphabetical order; their set-1 codes follow the QWERTY rows.
inline constexpr uint8_t kLetterDik[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
    0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
    0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

inline constexpr ScanRange kDikTable[] = {
    {sc::k1, sc::k0, 0x02},  // 1..9, 0
    {sc::kF1, sc::kF10, 0x3B},
    {sc::kF11, sc::kF11, 0x57},
    {sc::kF12, sc::kF12, 0x58},
    {sc::kF13, sc::kF15, 0x64},
    {sc::kEscape, sc::kEscape, 0x01},
    {sc::kMinus, sc::kMinus, 0x0C},
    {sc::kEquals, sc::kEquals, 0x0D},
    {sc::kBackspace, sc::kBackspace, 0x0E},
    {sc::kTab, sc::kTab, 0x0F},
    {sc::kLeftBracket, sc::kLeftBracket, 0x1A},
    {sc::kRightBracket, sc::kRightBracket, 0x1B},
    {sc::kReturn, sc::kReturn, 0x1C},
    {sc::kLCtrl, sc::kLCtrl, 0x1D},
    {sc::kSemicolon, sc::kSemicolon, 0x27},
    {sc::kApostrophe, sc::kApostrophe, 0x28},
    {sc::kGrave, sc::kGrave, 0x29},
    {sc::kLShift, sc::kLShift, 0x2A},
    {sc::kBackslash, sc::kBackslash, 0x2B},
    {sc::kComma, sc::kComma, 0x33},
    {sc::kPeriod, sc::kPeriod, 0x34},
    {sc::kSlash, sc::kSlash, 0x35},
    {sc::kRShift, sc::kRShift, 0x36},
    {sc::kKpMultiply, sc::kKpMultiply, 0x37},
    {sc::kLAlt, sc::kLAlt, 0x38},
    {sc::kSpace, sc::kSpace, 0x39},
    {sc::kCapsLock, sc::kCapsLock, 0x3A},
    {sc::kNumLock, sc::kNumLock, 0x45},
    {sc::kScrollLock, sc::kScrollLock, 0x46},
    {sc::kKp7, sc::kKp9, 0x47},
    {sc::kKpMinus, sc::kKpMinus, 0x4A},
    {sc::kKp4, sc::kKp6, 0x4B},
    {sc::kKpPlus, sc::kKpPlus, 0x4E},
    {sc::kKp1, sc::kKp3, 0x4F},
    {sc::kKp0, sc::kKp0, 0x52},
    {sc::kKpPeriod, sc::kKpPeriod, 0x53},
    {sc::kNonUsBackslash, sc::kNonUsBackslash, 0x56},
    {sc::kKpEnter, sc::kKpEnter, 0x9C},
    {sc::kRCtrl, sc::kRCtrl, 0x9D},
    {sc::kKpDivide, sc::kKpDivide, 0xB5},
    {sc::kPrintScreen, sc::kPrintScreen, 0xB7},
    {sc::kRAlt, sc::kRAlt, 0xB8},
    {sc::kPause, sc::kPause, 0xC5},
    {sc::kHome, sc::kHome, 0xC7},
    {sc::kUp, sc::kUp, win::DIK_UP},
    {sc::kPageUp, sc::kPageUp, 0xC9},
    {sc::kLeft, sc::kLeft, win::DIK_LEFT},
    {sc::kRight, sc::kRight, win::DIK_RIGHT},
    {sc::kEnd, sc::kEnd, 0xCF},
    {sc::kDown, sc::kDown, win::DIK_DOWN},
    {sc::kPageDown, sc::kPageDown, 0xD1},
    {sc::kInsert, sc::kInsert, 0xD2},
    {sc::kDelete, sc::kDelete, 0xD3},
    {sc::kLGui, sc::kLGui, 0xDB},
    {sc::kRGui, sc::kRGui, 0xDC},
    {sc::kApplication, sc::kApplication, 0xDD},
};

constexpr std::array<uint8_t, 256> BuildDikByScancode() {
  std::array<uint8_t, 256> map{};
  for (int32_t s = sc::kA; s <= sc::kZ; ++s) map[s] = kLetterDik[s - sc::kA];
  for (const ScanRange& range : kDikTable) {
    for (int32_t s = range.first; s <= range.last; ++s) {
      map[s] = static_cast<uint8_t>(range.dik + (s - range.first));
    }
  }
  return map;
}
inline constexpr std::array<uint8_t, 256> kDikByScancode = BuildDikByScancode();

// No two keys share a DIK code and no row overwrote another.
constexpr bool DikTableIsUnique() {
  std::array<int, 256> uses{};
  int mapped = 0;
  for (uint8_t dik : kDikByScancode) {
    if (dik != 0) {
      ++mapped;
      if (uses[dik]++ != 0) return false;
    }
  }
  int listed = 26;
  for (const ScanRange& range : kDikTable)
    listed += range.last - range.first + 1;
  return mapped == listed;
}
static_assert(DikTableIsUnique(), "two keys share a keyboard-device code");

constexpr uint8_t DikForScancode(int32_t scancode) {
  return scancode >= 0 && scancode < 256 ? kDikByScancode[scancode] : 0;
}

// --- key messages ----------------------------------------------------------

using win::GenericVk;
using win::IsModifierVk;
using win::KeyData;
using win::KeyMessage;

}  // namespace vokra::platform::sdlkeys
