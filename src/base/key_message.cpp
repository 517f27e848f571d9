/*
 * Maps Windows virtual-key codes to keyboard device codes through a 256-entry table, built on the
 * first call and only read afterwards. Entries not set stay 0, the answer for a key without a
 * code.
 */
#include "base/key_message.h"

#include <array>
#include <cstddef>

namespace vokra::win {

uint8_t DikOfVk(int vk) {
  // Set-1 scan codes; 0x80 marks the extended keys as the keyboard device
  // numbers them.
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    const char* row1 = "QWERTYUIOP";
    const char* row2 = "ASDFGHJKL";
    const char* row3 = "ZXCVBNM";
    // Scan codes follow the keys' places along each row, so Q is 0x10, W is 0x11 and P is 0x19.
    for (int i = 0; row1[i]; ++i) t[static_cast<uint8_t>(row1[i])] = 0x10 + i;
    for (int i = 0; row2[i]; ++i) t[static_cast<uint8_t>(row2[i])] = 0x1E + i;
    for (int i = 0; row3[i]; ++i) t[static_cast<uint8_t>(row3[i])] = 0x2C + i;
    t['1'] = 0x02;
    for (int d = 2; d <= 9; ++d) t['0' + d] = static_cast<uint8_t>(0x01 + d);
    t['0'] = 0x0B;
    for (int f = 0; f < 10; ++f) t[VK_F1 + f] = static_cast<uint8_t>(0x3B + f);
    // F1 to F10 end at 0x44; F11 and F12 do not continue that run, so they are set apart.
    t[VK_F1 + 10] = 0x57;
    t[VK_F1 + 11] = 0x58;
    t[VK_ESCAPE] = 0x01;
    t[VK_BACK] = 0x0E;
    t[VK_TAB] = 0x0F;
    t[VK_RETURN] = 0x1C;
    t[VK_CONTROL] = 0x1D;
    t[VK_SHIFT] = 0x2A;
    t[VK_MENU] = 0x38;
    t[VK_SPACE] = 0x39;
    t[VK_SUBTRACT] = 0x4A;
    t[VK_ADD] = 0x4E;
    t[VK_HOME] = 0xC7;
    t[VK_UP] = 0xC8;
    t[VK_PRIOR] = 0xC9;
    t[VK_LEFT] = 0xCB;
    t[VK_RIGHT] = 0xCD;
    t[VK_END] = 0xCF;
    t[VK_DOWN] = 0xD0;
    t[VK_NEXT] = 0xD1;
    t[VK_INSERT] = 0xD2;
    t[VK_DELETE] = 0xD3;
    t[VK_LWIN] = 0xDB;
    t[VK_RWIN] = 0xDC;
    return t;
  }();
  // The range check keeps any int usable as an argument.
  return (vk >= 0 && vk < 256) ? table[static_cast<std::size_t>(vk)] : 0;
}

}  // namespace vokra::win
