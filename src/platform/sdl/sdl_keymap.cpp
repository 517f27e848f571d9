// The key table is written in plain numbers so that it can be used without
// SDL's headers; here every number is checked against SDL's own names.
#include "platform/sdl/sdl_keymap.h"

#include <SDL_keycode.h>
#include <SDL_scancode.h>

namespace vokra::platform::sdlkeys {
namespace {

// Both parameters are int32_t so that SDL's enumerators convert to plain integers before the
// comparison; being constexpr, it lets a wrong number stop the build.
constexpr bool Same(int32_t ours, int32_t sdls) { return ours == sdls; }

// ScancodeKey(0) leaves only bit 30, 0x40000000, so this one check proves the rule by which the
// header forms every key code that carries a scan code.
static_assert(Same(ScancodeKey(0), SDLK_SCANCODE_MASK));

// UsKeyForScancode and kLetterDik count from kA, so the letters must be one unbroken run: 29 - 4 +
// 1 gives the 26 entries, and scan code 6 gives 'c'.
static_assert(Same(sc::kA, SDL_SCANCODE_A) && Same(sc::kZ, SDL_SCANCODE_Z));
static_assert(Same(sc::k1, SDL_SCANCODE_1) && Same(sc::k9, SDL_SCANCODE_9));
// Zero follows 9 in scan codes, so the row k1 to k0 in kDikTable covers 30 to 39 and gives 0x02 to
// 0x0B, while UsKeyForScancode needs a separate case for it.
static_assert(Same(sc::k0, SDL_SCANCODE_0));
static_assert(Same(sc::kReturn, SDL_SCANCODE_RETURN));
static_assert(Same(sc::kEscape, SDL_SCANCODE_ESCAPE));
static_assert(Same(sc::kBackspace, SDL_SCANCODE_BACKSPACE));
static_assert(Same(sc::kTab, SDL_SCANCODE_TAB));
static_assert(Same(sc::kSpace, SDL_SCANCODE_SPACE));
static_assert(Same(sc::kMinus, SDL_SCANCODE_MINUS));
static_assert(Same(sc::kEquals, SDL_SCANCODE_EQUALS));
static_assert(Same(sc::kLeftBracket, SDL_SCANCODE_LEFTBRACKET));
static_assert(Same(sc::kRightBracket, SDL_SCANCODE_RIGHTBRACKET));
static_assert(Same(sc::kBackslash, SDL_SCANCODE_BACKSLASH));
// The numbers jump from 49 to 51 here; 50 is in neither table, so DikForScancode(50) gives 0.
static_assert(Same(sc::kSemicolon, SDL_SCANCODE_SEMICOLON));
static_assert(Same(sc::kApostrophe, SDL_SCANCODE_APOSTROPHE));
static_assert(Same(sc::kGrave, SDL_SCANCODE_GRAVE));
static_assert(Same(sc::kComma, SDL_SCANCODE_COMMA));
static_assert(Same(sc::kPeriod, SDL_SCANCODE_PERIOD));
static_assert(Same(sc::kSlash, SDL_SCANCODE_SLASH));
static_assert(Same(sc::kCapsLock, SDL_SCANCODE_CAPSLOCK));
// F1 to F10 are one row in kDikTable, 58 to 67 giving 0x3B to 0x44; F11 and F12 have rows of their
// own because their codes restart at 0x57.
static_assert(Same(sc::kF1, SDL_SCANCODE_F1) &&
              Same(sc::kF10, SDL_SCANCODE_F10));
static_assert(Same(sc::kF11, SDL_SCANCODE_F11) &&
              Same(sc::kF12, SDL_SCANCODE_F12));
static_assert(Same(sc::kPrintScreen, SDL_SCANCODE_PRINTSCREEN));
static_assert(Same(sc::kScrollLock, SDL_SCANCODE_SCROLLLOCK));
static_assert(Same(sc::kPause, SDL_SCANCODE_PAUSE));
static_assert(Same(sc::kInsert, SDL_SCANCODE_INSERT));
static_assert(Same(sc::kHome, SDL_SCANCODE_HOME));
static_assert(Same(sc::kPageUp, SDL_SCANCODE_PAGEUP));
static_assert(Same(sc::kDelete, SDL_SCANCODE_DELETE));
static_assert(Same(sc::kEnd, SDL_SCANCODE_END));
static_assert(Same(sc::kPageDown, SDL_SCANCODE_PAGEDOWN));
static_assert(Same(sc::kRight, SDL_SCANCODE_RIGHT));
static_assert(Same(sc::kLeft, SDL_SCANCODE_LEFT));
static_assert(Same(sc::kDown, SDL_SCANCODE_DOWN));
static_assert(Same(sc::kUp, SDL_SCANCODE_UP));
static_assert(Same(sc::kNumLock, SDL_SCANCODE_NUMLOCKCLEAR));
static_assert(Same(sc::kKpDivide, SDL_SCANCODE_KP_DIVIDE));
static_assert(Same(sc::kKpMultiply, SDL_SCANCODE_KP_MULTIPLY));
static_assert(Same(sc::kKpMinus, SDL_SCANCODE_KP_MINUS));
static_assert(Same(sc::kKpPlus, SDL_SCANCODE_KP_PLUS));
// This key shares VK_RETURN with the main Return key as an alias, yet keeps its own
// keyboard-device code, 0x9C.
static_assert(Same(sc::kKpEnter, SDL_SCANCODE_KP_ENTER));
// The keypad digits serve as ends of ranges: kKeyTable runs from 1 to 9, so 5 gives 0x61 + 4 =
// 0x65, while kDikTable takes them in threes, with 7 to 9 giving 0x47 to 0x49.
static_assert(Same(sc::kKp1, SDL_SCANCODE_KP_1) &&
              Same(sc::kKp2, SDL_SCANCODE_KP_2));
static_assert(Same(sc::kKp3, SDL_SCANCODE_KP_3) &&
              Same(sc::kKp4, SDL_SCANCODE_KP_4));
static_assert(Same(sc::kKp5, SDL_SCANCODE_KP_5) &&
              Same(sc::kKp6, SDL_SCANCODE_KP_6));
static_assert(Same(sc::kKp7, SDL_SCANCODE_KP_7) &&
              Same(sc::kKp8, SDL_SCANCODE_KP_8));
static_assert(Same(sc::kKp9, SDL_SCANCODE_KP_9) &&
              Same(sc::kKp0, SDL_SCANCODE_KP_0));
static_assert(Same(sc::kKpPeriod, SDL_SCANCODE_KP_PERIOD));
static_assert(Same(sc::kNonUsBackslash, SDL_SCANCODE_NONUSBACKSLASH));
static_assert(Same(sc::kApplication, SDL_SCANCODE_APPLICATION));
// kF15 ends the keyboard-device row that starts at kF13; F16 to F24 have no such code and give 0.
static_assert(Same(sc::kF13, SDL_SCANCODE_F13) &&
              Same(sc::kF15, SDL_SCANCODE_F15));
// The end of the virtual-key row from kF13: 115 - 104 = 11 steps, so F24 gives 0x7C + 11 = 0x87.
static_assert(Same(sc::kF24, SDL_SCANCODE_F24));
static_assert(Same(sc::kLCtrl, SDL_SCANCODE_LCTRL) &&
              Same(sc::kRCtrl, SDL_SCANCODE_RCTRL));
static_assert(Same(sc::kLShift, SDL_SCANCODE_LSHIFT) &&
              Same(sc::kRShift, SDL_SCANCODE_RSHIFT));
static_assert(Same(sc::kLAlt, SDL_SCANCODE_LALT) &&
              Same(sc::kRAlt, SDL_SCANCODE_RALT));
static_assert(Same(sc::kLGui, SDL_SCANCODE_LGUI) &&
              Same(sc::kRGui, SDL_SCANCODE_RGUI));

// These keys have a character as key code, without bit 30, so their rows in kKeyTable must not go
// through ScancodeKey.
static_assert(Same(key::kBackspace, SDLK_BACKSPACE));
static_assert(Same(key::kTab, SDLK_TAB));
static_assert(Same(key::kReturn, SDLK_RETURN));
static_assert(Same(key::kEscape, SDLK_ESCAPE));
static_assert(Same(key::kSpace, SDLK_SPACE));
static_assert(Same(key::kDelete, SDLK_DELETE));
// SDL's letter key codes are lower case and virtual-key codes upper case; the row counts from 'a'
// to 'A', so 'c' gives 'C'.
static_assert(Same('a', SDLK_a) && Same('z', SDLK_z));
// Unlike the scan codes, key codes put 0 before 1, so one row covers all ten digits.
static_assert(Same('0', SDLK_0) && Same('9', SDLK_9));
// One key from each group tests the composed form, here 58 with bit 30 set, 0x4000003A.
static_assert(Same(ScancodeKey(sc::kF1), SDLK_F1));
static_assert(Same(ScancodeKey(sc::kKpPlus), SDLK_KP_PLUS));
static_assert(Same(ScancodeKey(sc::kLeft), SDLK_LEFT));
static_assert(Same(ScancodeKey(sc::kLShift), SDLK_LSHIFT));
static_assert(Same('-', SDLK_MINUS) && Same('=', SDLK_EQUALS));
static_assert(Same('[', SDLK_LEFTBRACKET) && Same(']', SDLK_RIGHTBRACKET));
static_assert(Same('\\', SDLK_BACKSLASH) && Same(';', SDLK_SEMICOLON));
static_assert(Same('\'', SDLK_QUOTE) && Same('`', SDLK_BACKQUOTE));
static_assert(Same(',', SDLK_COMMA) && Same('.', SDLK_PERIOD));
static_assert(Same('/', SDLK_SLASH));

}  // namespace
}  // namespace vokra::platform::sdlkeys
