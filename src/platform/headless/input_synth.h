// Input to the headless back end as a user gives it: key chords, held keys,
// key repeat, the registered hot key and the mouse, each turned into the
// window messages Windows sends for it. The script runner and the unit
// tests both drive the program through it, so both send the same messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/headless/headless_platform.h"

namespace vokra::platform {

// A key with the modifiers held with it: "Ctrl+Shift+F2".
struct KeyChord {
  int vk = -1;
  std::vector<int> modifiers;  // VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN

  // The key itself or one of its modifiers.
  bool Holds(int code) const;
  bool operator==(const KeyChord&) const = default;
};

// Key names of HeadlessKeyCode joined by '+', every one but the last a
// modifier; nullopt for anything else.
std::optional<KeyChord> ParseKeyChord(std::string_view text);

// The message of one key event of a chord, as Windows builds it: a system
// key for F10 and for Alt without Ctrl, and the key data with the repeat
// count, scan code, extended bit, Alt context, previous state and
// transition bits.
Message KeyEventMessage(const KeyChord& chord, bool down, bool repeat);

enum class MouseAction { kDown, kMove, kUp, kRight, kCtrlDoubleClick };

class InputSynth {
 public:
  // Runs the program until it has nothing left to do now; false once it
  // has ended.
  using Dispatch = std::function<bool()>;

  InputSynth(HeadlessPlatform& platform, Dispatch dispatch);

  // Every call below dispatches what it caused and returns false once the
  // program has ended.
  // Press and release: the key-down dispatched with everything it causes,
  // then the key-up. The key and its modifiers show as held meanwhile; the
  // modifiers send no messages of their own.
  bool Key(const KeyChord& chord);
  // Hold and let go: one key-down (or the hot key's message), one key-up.
  bool Down(const KeyChord& chord);
  bool Up(const KeyChord& chord);
  // Further key-downs of a held key, with the previous-state bit set.
  bool Repeat(const KeyChord& chord, int64_t count);
  // Client coordinates; the left button's state is remembered between
  // calls. A Ctrl double click is the second click of a pair with Ctrl
  // held throughout.
  bool Mouse(MouseAction action, int x, int y);

 private:
  void Hold(int vk, bool held);
  void Press(const KeyChord& chord);
  void Release(const KeyChord& chord);
  // The registered hot key's id when the chord is exactly that key.
  std::optional<int> HotKeyOf(const KeyChord& chord) const;

  HeadlessPlatform& platform_;
  Dispatch dispatch_;
  bool buttonDown_ = false;
  bool hotKeyDown_ = false;
};

}  // namespace vokra::platform
