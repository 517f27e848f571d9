/*
 * Checks how SDL key codes and scancodes become the values a Windows program expects, and how held
 * keys repeat. VkFor picks a virtual key code from the pair, and KeyForVk with VkForKey checks the
 * way back. DikForScancode yields device codes of the kind KeyData packs into a message's data,
 * while KeyMessage chooses between the ordinary and the system message. The repeat tests each own
 * a KeyRepeater and pass it the time in microseconds, so nothing waits on a real clock; Press sets
 * a repeat going and Due hands it out.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "base/win_codes.h"
#include "platform/key_repeat.h"
#include "platform/sdl/sdl_keymap.h"

namespace vokra::platform::sdlkeys {
namespace {

using namespace win;

TEST(SdlKeymap, LettersDigitsAndFunctionKeysMapInStep) {
  for (int i = 0; i < 26; ++i) {
    SCOPED_TRACE(std::string(1, static_cast<char>('A' + i)));
    EXPECT_EQ(VkFor('a' + i, sc::kA + i), 'A' + i);
  }
  for (int i = 0; i < 10; ++i) {
    // The scancodes for 1 to 9 run in a row but 0 does not come before them, so it needs its own
    // constant: i = 3 gives k1 + 2.
    const int32_t scancode = i == 0 ? sc::k0 : sc::k1 + (i - 1);
    EXPECT_EQ(VkFor('0' + i, scancode), '0' + i) << i;
  }
  for (int i = 0; i < 12; ++i) {
    // Function keys type no character, so SDL derives their key code from the scancode;
    // ScancodeKey builds that form.
    EXPECT_EQ(VkFor(ScancodeKey(sc::kF1 + i), sc::kF1 + i), VK_F1 + i)
        << "F" << i + 1;
  }
}

struct NamedKey {
  const char* name;
  int32_t key;
  int32_t scancode;
  int vk;
};

// The map is not one to one: Enter and keypad Enter both give VK_RETURN. The left and right
// modifiers, however, keep separate codes.
TEST(SdlKeymap, NamedKeysGetTheirVirtualKeyCodes) {
  const NamedKey keys[] = {
      {"Esc", key::kEscape, sc::kEscape, VK_ESCAPE},
      {"Enter", key::kReturn, sc::kReturn, VK_RETURN},
      {"keypad Enter", ScancodeKey(sc::kKpEnter), sc::kKpEnter, VK_RETURN},
      {"Space", key::kSpace, sc::kSpace, VK_SPACE},
      {"Backspace", key::kBackspace, sc::kBackspace, VK_BACK},
      {"Tab", key::kTab, sc::kTab, VK_TAB},
      {"keypad +", ScancodeKey(sc::kKpPlus), sc::kKpPlus, VK_ADD},
      {"keypad -", ScancodeKey(sc::kKpMinus), sc::kKpMinus, VK_SUBTRACT},
      {"Left", ScancodeKey(sc::kLeft), sc::kLeft, VK_LEFT},
      {"Up", ScancodeKey(sc::kUp), sc::kUp, VK_UP},
      {"Right", ScancodeKey(sc::kRight), sc::kRight, VK_RIGHT},
      {"Down", ScancodeKey(sc::kDown), sc::kDown, VK_DOWN},
      {"Home", ScancodeKey(sc::kHome), sc::kHome, VK_HOME},
      {"End", ScancodeKey(sc::kEnd), sc::kEnd, VK_END},
      {"PageUp", ScancodeKey(sc::kPageUp), sc::kPageUp, VK_PRIOR},
      {"PageDown", ScancodeKey(sc::kPageDown), sc::kPageDown, VK_NEXT},
      {"Insert", ScancodeKey(sc::kInsert), sc::kInsert, VK_INSERT},
      {"Delete", key::kDelete, sc::kDelete, VK_DELETE},
      {"left Shift", ScancodeKey(sc::kLShift), sc::kLShift, VK_LSHIFT},
      {"right Shift", ScancodeKey(sc::kRShift), sc::kRShift, VK_RSHIFT},
      {"left Ctrl", ScancodeKey(sc::kLCtrl), sc::kLCtrl, VK_LCONTROL},
      {"right Ctrl", ScancodeKey(sc::kRCtrl), sc::kRCtrl, VK_RCONTROL},
      {"left Alt", ScancodeKey(sc::kLAlt), sc::kLAlt, VK_LMENU},
      {"right Alt", ScancodeKey(sc::kRAlt), sc::kRAlt, VK_RMENU},
      {"left Win", ScancodeKey(sc::kLGui), sc::kLGui, VK_LWIN},
      {"right Win", ScancodeKey(sc::kRGui), sc::kRGui, VK_RWIN},
      {"keypad 0", ScancodeKey(sc::kKp0), sc::kKp0, kVkNumpad0},
      {"keypad 7", ScancodeKey(sc::kKp7), sc::kKp7, kVkNumpad1 + 6},
      {"minus", '-', sc::kMinus, kVkOemMinus},
      {"F13", ScancodeKey(sc::kF13), sc::kF13, kVkF13},
  };
  for (const NamedKey& k : keys) {
    EXPECT_EQ(VkFor(k.key, k.scancode), k.vk) << k.name;
  }
}

// The key code, which follows the layout, is used first; the scancode counts only when the key
// code leads to no virtual key.
TEST(SdlKeymap, LayoutDecidesAndPositionIsTheFallback) {
  // German layout: the key at the Y position types z, and is Z, as on
  // Windows.
  EXPECT_EQ(VkFor('z', sc::kA + ('y' - 'a')), 'Z');
  // A Cyrillic letter has no code of its own: its position gives it.
  EXPECT_EQ(VkFor(0x439, sc::kA + ('q' - 'a')), 'Q');
  // An accented letter on a punctuation key takes that key's code.
  EXPECT_EQ(VkFor(0xF6, sc::kSemicolon), kVkOem1);
  // A key SDL knows nothing about has no code at all.
  EXPECT_EQ(VkFor(0, 0), 0);
  // The key code is not zero here, but it only restates scancode 200, which has no entry either,
  // so both steps come up empty.
  EXPECT_EQ(VkFor(ScancodeKey(200), 200), 0);
}

// Walks the 256 virtual key codes and requires each one that has a key to survive the trip to the
// key and back.
TEST(SdlKeymap, ReverseMapIsTheInverse) {
  int mapped = 0;
  for (int vk = 0; vk < 256; ++vk) {
    const int32_t key = KeyForVk(vk);
    // Zero means that no key is known for this code, which is allowed; the count below limits how
    // often.
    if (key == 0) continue;
    ++mapped;
    EXPECT_EQ(VkForKey(key), vk) << "vk 0x" << std::hex << vk;
  }
  // Every letter, digit and F1..F12 can be turned back into a key, the
  // hot key's S among them; the alias does not displace Enter.
  for (int vk = 'A'; vk <= 'Z'; ++vk) EXPECT_EQ(KeyForVk(vk), vk - 'A' + 'a');
  for (int vk = '0'; vk <= '9'; ++vk) EXPECT_EQ(KeyForVk(vk), vk);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(KeyForVk(VK_F1 + i), ScancodeKey(sc::kF1 + i));
  }
  // Both Enter keys give VK_RETURN in the table above, so the reverse map has to settle on one,
  // the main key.
  EXPECT_EQ(KeyForVk(VK_RETURN), key::kReturn);
  EXPECT_EQ(KeyForVk(0), 0);
  // 300 lies beyond the 256 codes and must give 0 like any code without a key.
  EXPECT_EQ(KeyForVk(300), 0);
  // Without this the loop would pass even if KeyForVk returned 0 for nearly everything. Letters,
  // digits and F1 to F12 make 48, so at least one other key must be mapped too.
  EXPECT_GT(mapped, 26 + 10 + 12);
}

struct DikCase {
  const char* name;
  int32_t scancode;
  uint8_t dik;
};

// Device codes follow the rows of the keyboard, not the alphabet (Q 0x10, A 0x1E, Z 0x2C), so they
// cannot be computed from the letter. The high bit marks the second key of a pair: Enter is 0x1C
// and keypad Enter 0x9C. Both an unused scancode and one as large as 1000 must give 0.
TEST(SdlKeymap, ScanCodesGiveKeyboardDeviceCodes) {
  const DikCase cases[] = {
      {"Up", sc::kUp, DIK_UP},
      {"Left", sc::kLeft, DIK_LEFT},
      {"Right", sc::kRight, DIK_RIGHT},
      {"Down", sc::kDown, DIK_DOWN},
      {"Esc", sc::kEscape, 0x01},
      {"1", sc::k1, 0x02},
      {"9", sc::k9, 0x0A},
      {"0", sc::k0, 0x0B},
      {"Q", sc::kA + ('q' - 'a'), 0x10},
      {"A", sc::kA, 0x1E},
      {"M", sc::kA + ('m' - 'a'), 0x32},
      {"Z", sc::kZ, 0x2C},
      {"Enter", sc::kReturn, 0x1C},
      {"Space", sc::kSpace, 0x39},
      {"F1", sc::kF1, 0x3B},
      {"F10", sc::kF10, 0x44},
      {"F11", sc::kF11, 0x57},
      {"F12", sc::kF12, 0x58},
      {"keypad 7", sc::kKp7, 0x47},
      {"keypad 2", sc::kKp2, 0x50},
      {"keypad +", sc::kKpPlus, 0x4E},
      {"keypad Enter", sc::kKpEnter, 0x9C},
      {"right Ctrl", sc::kRCtrl, 0x9D},
      {"right Alt", sc::kRAlt, 0xB8},
      {"Home", sc::kHome, 0xC7},
      {"Delete", sc::kDelete, 0xD3},
      {"left Win", sc::kLGui, 0xDB},
      {"unknown", 200, 0},
      {"out of range", 1000, 0},
  };
  for (const DikCase& c : cases) {
    EXPECT_EQ(DikForScancode(c.scancode), c.dik) << c.name;
  }
}

struct DataCase {
  const char* name;
  uint8_t dik;
  bool up, repeat, alt;
  uint32_t expected;
};

// The low word is the repeat count, here 1, and the scan code sits in bits 16 to 23. Bit 24 marks
// an extended key, 29 Alt, 30 that the key was already down, and 31 a release. A release sets both
// 30 and 31, so A up is 0xC01E0001. For the Up arrow, the device code's high bit moves to bit 24
// and leaves 0x48, giving 0x01480001.
TEST(SdlKeymap, KeyDataCarriesScanCodeAndState) {
  const DataCase cases[] = {
      {"A down", 0x1E, false, false, false, 0x001E0001},
      {"A repeat", 0x1E, false, true, false, 0x401E0001},
      {"A up", 0x1E, true, false, false, 0xC01E0001},
      {"Alt+Enter", 0x1C, false, false, true, 0x201C0001},
      {"Alt+Enter up", 0x1C, true, false, true, 0xE01C0001},
      {"Up arrow: extended", DIK_UP, false, false, false, 0x01480001},
      {"unknown scan code", 0, false, false, false, 0x00000001},
  };
  for (const DataCase& c : cases) {
    EXPECT_EQ(KeyData(c.dik, c.up, c.repeat, c.alt), c.expected) << c.name;
  }
}

struct MessageCase {
  const char* name;
  int vk;
  bool up, alt, ctrl;
  uint32_t expected;
};

// F10 is a system key even with Ctrl. Other keys become one when Alt is held without Ctrl;
// Ctrl+Alt stays ordinary, as Windows reports AltGr that way.
TEST(SdlKeymap, SystemKeysAreF10AndAltCombinations) {
  const MessageCase cases[] = {
      {"E", 'E', false, false, false, WM_KEYDOWN},
      {"E up", 'E', true, false, false, WM_KEYUP},
      {"Ctrl+E", 'E', false, false, true, WM_KEYDOWN},
      {"F10", VK_F10, false, false, false, WM_SYSKEYDOWN},
      {"F10 up", VK_F10, true, false, false, WM_SYSKEYUP},
      {"Ctrl+F10", VK_F10, false, false, true, WM_SYSKEYDOWN},
      {"F9", VK_F9, false, false, false, WM_KEYDOWN},
      {"Alt+Enter", VK_RETURN, false, true, false, WM_SYSKEYDOWN},
      {"Alt+Enter up", VK_RETURN, true, true, false, WM_SYSKEYUP},
      {"Alt itself", VK_MENU, false, true, false, WM_SYSKEYDOWN},
      {"Ctrl+Alt+E", 'E', false, true, true, WM_KEYDOWN},
  };
  for (const MessageCase& c : cases) {
    EXPECT_EQ(KeyMessage(c.vk, c.up, c.alt, c.ctrl), c.expected) << c.name;
  }
}

// --- key repeat -----------------------------------------------------------

constexpr int64_t kMs = 1000;
const HeldKey kRight{VK_RIGHT, DIK_RIGHT};
const HeldKey kLeft{VK_LEFT, DIK_LEFT};

// Steps the clock one millisecond at a time and counts the repeats of vk.
int RepeatsBetween(KeyRepeater& r, int vk, int64_t fromMs, int64_t toMs) {
  int count = 0;
  for (int64_t t = fromMs; t < toMs; ++t) {
    // Due hands out at most one repeat per call and uses it up, so the count is right only if each
    // moment is asked once. The end of the range is excluded, letting adjoining ranges share a
    // limit.
    if (std::optional<HeldKey> k = r.Due(t * kMs)) {
      EXPECT_EQ(k->vk, vk) << "at " << t << " ms";
      ++count;
    }
  }
  return count;
}

TEST(KeyRepeat, FirstRepeatAfter250MsThenAbout30ASecond) {
  KeyRepeater r;
  r.Press(kRight, 0);
  EXPECT_EQ(RepeatsBetween(r, VK_RIGHT, 0, 250), 0);
  // Takes the repeat due at exactly 250 ms, so that it is not counted in the following second.
  EXPECT_TRUE(r.Due(250 * kMs));
  // 1000 ms of holding after the first repeat.
  const int perSecond = RepeatsBetween(r, VK_RIGHT, 251, 1251);
  EXPECT_GE(perSecond, 29);
  EXPECT_LE(perSecond, 31);
  // Must be an ASSERT, since the next lines dereference the optional. The last call to Due was at
  // 1250 ms, so the next repeat lies after that, by one interval at most.
  ASSERT_TRUE(r.NextDue());
  EXPECT_GT(*r.NextDue(), 1250 * kMs);
  EXPECT_LE(*r.NextDue(), 1250 * kMs + KeyRepeater::kIntervalMicros);
}

TEST(KeyRepeat, TheKeyPressedLastRepeatsUntilReleased) {
  KeyRepeater r;
  r.Press(kRight, 0);
  r.Press(kLeft, 100 * kMs);
  // Left took over with its own delay; releasing Right changes nothing.
  r.Release(VK_RIGHT);
  // Left was pressed at 100 ms, so its first repeat falls at 350, not at the 250 that Right would
  // have had.
  EXPECT_EQ(RepeatsBetween(r, VK_LEFT, 100, 350), 0);
  EXPECT_EQ(RepeatsBetween(r, VK_LEFT, 350, 351), 1);
  r.Release(VK_LEFT);
  EXPECT_FALSE(r.NextDue());
  // No repeat may come now, so the key code 0 passed here is never compared.
  EXPECT_EQ(RepeatsBetween(r, 0, 351, 2000), 0);
}

// A modifier on its own schedules nothing. Pressed or released while Right is held, it neither
// takes over nor delays the repeat, which still arrives at 250 ms.
TEST(KeyRepeat, ModifiersNeitherRepeatNorInterrupt) {
  KeyRepeater r;
  r.Press({VK_LSHIFT, 0x2A}, 0);
  EXPECT_FALSE(r.NextDue());
  r.Press(kRight, 0);
  r.Press({VK_LCONTROL, 0x1D}, 100 * kMs);
  r.Press({VK_LWIN, 0xDB}, 120 * kMs);
  r.Release(VK_LCONTROL);
  EXPECT_EQ(RepeatsBetween(r, VK_RIGHT, 0, 250), 0);
  EXPECT_EQ(RepeatsBetween(r, VK_RIGHT, 250, 251), 1);
}

// Repeats missed during a stall are dropped. The late call gets one, and the next is due a full
// interval after that call, not after the time the missed one was due.
TEST(KeyRepeat, AStallGivesOneRepeatNotABurst) {
  KeyRepeater r;
  r.Press(kRight, 0);
  EXPECT_TRUE(r.Due(250 * kMs));
  // The program was busy for two seconds.
  EXPECT_TRUE(r.Due(2250 * kMs));
  EXPECT_FALSE(r.Due(2250 * kMs));
  EXPECT_FALSE(r.Due(2250 * kMs + KeyRepeater::kIntervalMicros - 1));
  EXPECT_TRUE(r.Due(2250 * kMs + KeyRepeater::kIntervalMicros));
}

// Stop works without a Release: the repeat that was due at 250 ms is gone when asked for at 1000.
TEST(KeyRepeat, StopEndsTheRepeat) {
  KeyRepeater r;
  r.Press(kRight, 0);
  r.Stop();
  EXPECT_FALSE(r.NextDue());
  EXPECT_FALSE(r.Due(1000 * kMs));
}

}  // namespace
}  // namespace vokra::platform::sdlkeys
