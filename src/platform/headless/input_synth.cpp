/*
 * Turns chord text and user actions into messages on the headless platform's queue, then runs the
 * dispatch callback so that the program handles them. Key state is kept beside the queue: a press
 * marks the keys held before its message goes in, and a release clears them before the program is
 * dispatched to see the key-up. Two flags last between calls, one for the left button and one for
 * a press taken by the hot key, so each release should follow its own press.
 */
#include "platform/headless/input_synth.h"

#include <string>

#include "base/key_message.h"
#include "base/win_codes.h"

namespace vokra::platform {

using namespace win;

namespace {

bool IsChordModifier(int vk) {
  return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_LWIN;
}

// A modifier shows as held under its common code and its left key's, as
// the left key held down does on Windows.
std::vector<int> HeldCodes(int vk) {
  switch (vk) {
    case VK_SHIFT:
      return {VK_SHIFT, VK_LSHIFT};
    case VK_CONTROL:
      return {VK_CONTROL, VK_LCONTROL};
    case VK_MENU:
      return {VK_MENU, VK_LMENU};
    default:
      return {vk};
  }
}

// Or-ing the bits makes order and duplicates irrelevant: Ctrl+Shift and Shift+Ctrl both give 0x2 |
// 0x4 = 0x6.
uint32_t HotKeyModifiers(const KeyChord& chord) {
  uint32_t mods = 0;
  for (int m : chord.modifiers) {
    if (m == VK_MENU) mods |= kModAlt;
    if (m == VK_CONTROL) mods |= kModControl;
    if (m == VK_SHIFT) mods |= kModShift;
    if (m == VK_LWIN) mods |= kModWin;
  }
  return mods;
}

// The right button's wparam.
constexpr uintptr_t kRightButton = 0x0002;

}  // namespace

bool KeyChord::Holds(int code) const {
  for (int m : modifiers)
    if (m == code) return true;
  return vk == code;
}

std::optional<KeyChord> ParseKeyChord(std::string_view text) {
  KeyChord chord;
  size_t start = 0;
  while (true) {
    const size_t plus = text.find('+', start);
    // Without a further '+', plus is npos and the huge count is cut to the rest of the text. After
    // a trailing '+', start equals the size, which substr allows; the part is then empty and the
    // chord is refused.
    const std::string_view part = text.substr(start, plus - start);
    if (part.empty()) return std::nullopt;
    const int vk = HeadlessKeyCode(std::string(part));
    if (vk < 0) return std::nullopt;
    if (plus == std::string_view::npos) {
      chord.vk = vk;
      return chord;
    }
    if (!IsChordModifier(vk)) return std::nullopt;
    chord.modifiers.push_back(vk);
    start = plus + 1;
  }
}

Message KeyEventMessage(const KeyChord& chord, bool down, bool repeat) {
  const bool alt = chord.Holds(VK_MENU);
  const uint32_t msg =
      KeyMessage(chord.vk, !down, alt, chord.Holds(VK_CONTROL));
  const uint32_t data = KeyData(static_cast<uint8_t>(ScanCodeOfKey(chord.vk)),
                                !down, repeat, alt);
  // The data is unsigned, so where intptr_t has 64 bits a set top bit does not make lparam
  // negative.
  return {msg, static_cast<uintptr_t>(chord.vk), static_cast<intptr_t>(data)};
}

InputSynth::InputSynth(HeadlessPlatform& platform, Dispatch dispatch)
    : platform_(platform), dispatch_(std::move(dispatch)) {}

void InputSynth::Hold(int vk, bool held) {
  for (int code : HeldCodes(vk)) platform_.SetKeyHeld(code, held);
}

std::optional<int> InputSynth::HotKeyOf(const KeyChord& chord) const {
  int id = 0, vk = 0;
  uint32_t mods = 0;
  // HotKeyRegistered fills mods and vk, so it has to come first. The match is exact: with Ctrl+F2
  // registered (0x2), Ctrl+Shift+F2 (0x6) stays an ordinary key.
  if (!platform_.HotKeyRegistered(id, mods, vk) || chord.vk != vk ||
      HotKeyModifiers(chord) != mods)
    return std::nullopt;
  return id;
}

void InputSynth::Press(const KeyChord& chord) {
  for (int m : chord.modifiers) Hold(m, true);
  Hold(chord.vk, true);
  // The system takes a registered hot key: the window gets WM_HOTKEY
  // instead of the key's own messages.
  if (const std::optional<int> id = HotKeyOf(chord)) {
    platform_.PushEvent({WM_HOTKEY, static_cast<uintptr_t>(*id), 0});
    // Tells Release to send no key-up, since the window never got the key-down.
    hotKeyDown_ = true;
    return;
  }
  platform_.PushEvent(KeyEventMessage(chord, true, false));
}

void InputSynth::Release(const KeyChord& chord) {
  if (!hotKeyDown_) platform_.PushEvent(KeyEventMessage(chord, false, false));
  hotKeyDown_ = false;
  Hold(chord.vk, false);
  for (int m : chord.modifiers) Hold(m, false);
}

bool InputSynth::Key(const KeyChord& chord) {
  Press(chord);
  // If the program ends here, no key-up is queued and the chord stays held.
  if (!dispatch_()) return false;
  Release(chord);
  return dispatch_();
}

bool InputSynth::Down(const KeyChord& chord) {
  Press(chord);
  return dispatch_();
}

bool InputSynth::Up(const KeyChord& chord) {
  Release(chord);
  return dispatch_();
}

// Queues only messages, leaving the held state as Down set it. Each repeat is dispatched before
// the next; a count of zero or less sends nothing and returns true.
bool InputSynth::Repeat(const KeyChord& chord, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    platform_.PushEvent(KeyEventMessage(chord, true, true));
    if (!dispatch_()) return false;
  }
  return true;
}

bool InputSynth::Mouse(MouseAction action, int x, int y) {
  const intptr_t pos = MakeLParam(x, y);
  switch (action) {
    case MouseAction::kDown:
      buttonDown_ = true;
      platform_.PushEvent({WM_LBUTTONDOWN, MK_LBUTTON, pos});
      break;
    case MouseAction::kMove:
      platform_.PushEvent({WM_MOUSEMOVE, buttonDown_ ? MK_LBUTTON : 0u, pos});
      break;
    case MouseAction::kUp:
      buttonDown_ = false;
      platform_.PushEvent({WM_LBUTTONUP, 0, pos});
      break;
    case MouseAction::kRight:
      platform_.PushEvent({WM_RBUTTONDOWN, kRightButton, pos});
      break;
    // All four messages are handled in one dispatch, so Ctrl must stay held until it returns. The
    // sequence ends with the button up, so buttonDown_ is left alone.
    case MouseAction::kCtrlDoubleClick: {
      Hold(VK_CONTROL, true);
      platform_.PushEvent({WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, pos});
      platform_.PushEvent({WM_LBUTTONUP, MK_CONTROL, pos});
      platform_.PushEvent({WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, pos});
      platform_.PushEvent({WM_LBUTTONUP, MK_CONTROL, pos});
      const bool alive = dispatch_();
      Hold(VK_CONTROL, false);
      return alive;
    }
  }
  return dispatch_();
}

}  // namespace vokra::platform
