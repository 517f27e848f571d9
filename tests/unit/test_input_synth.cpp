// The headless input helper: the messages of key chords as Windows builds
// them (system keys, key data bits), held keys, the hot key and the mouse.
#include <gtest/gtest.h>

#include <vector>

#include "base/win_codes.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/input_synth.h"

namespace vokra::platform {
namespace {

using namespace win;

// Each row compares whole optionals, so a text that must be refused has to give nullopt and not an
// empty chord. Letter case in the text doesn't matter ("ctrl+e" gives 'E'), and the modifiers stay
// in the order they were typed, as Shift+Ctrl+F2 shows.
TEST(KeyChord, NamesJoinedByPlusWithModifiersFirst) {
  struct Case {
    const char* text;
    std::optional<KeyChord> chord;
  };
  const Case cases[] = {
      {"E", KeyChord{'E', {}}},
      {"ctrl+e", KeyChord{'E', {VK_CONTROL}}},
      {"Alt+Enter", KeyChord{VK_RETURN, {VK_MENU}}},
      {"Shift+Ctrl+F2", KeyChord{VK_F2, {VK_SHIFT, VK_CONTROL}}},
      {"Win+S", KeyChord{'S', {VK_LWIN}}},
      {"Ctrl", KeyChord{VK_CONTROL, {}}},  // a modifier alone is a key
      {"vk:0x41", KeyChord{0x41, {}}},
      {"", std::nullopt},
      {"E+Ctrl", std::nullopt},  // only modifiers before a '+'
      {"Ctrl+", std::nullopt},
      {"+E", std::nullopt},
      {"Ctrl++E", std::nullopt},
      {"Ctrl+Nokey", std::nullopt},
      {"F13", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseKeyChord(c.text), c.chord);
  }
}

// The messages Windows sends for these keys: the key data is the repeat
// count 1, the scan code in bits 16-23, the extended bit 24, Alt's context
// bit 29, the previous state 30 and the transition bit 31.
TEST(KeyEventMessage, IsTheMessageWindowsSends) {
  struct Case {
    const char* chord;
    bool down, repeat;
    uint32_t msg;
    uint32_t keyData;
  };
  // The key data adds up from its parts. Alt+Enter going up is scan code 0x1C with count 1
  // (0x001C0001) plus bits 29, 30 and 31, which gives 0xE01C0001. Right going down is scan code
  // 0x4D plus bit 24, so 0x014D0001. Ctrl with Alt keeps bit 29 but is still a plain WM_KEYDOWN.
  const Case cases[] = {
      {"A", true, false, WM_KEYDOWN, 0x001E0001},
      {"A", true, true, WM_KEYDOWN, 0x401E0001},
      {"A", false, false, WM_KEYUP, 0xC01E0001},
      {"Shift+F2", true, false, WM_KEYDOWN, 0x003C0001},
      {"Ctrl+E", false, false, WM_KEYUP, 0xC0120001},
      {"Right", true, false, WM_KEYDOWN, 0x014D0001},    // extended
      {"PageDown", false, false, WM_KEYUP, 0xC1510001},  // extended
      {"Alt+Enter", true, false, WM_SYSKEYDOWN, 0x201C0001},
      {"Alt+Enter", false, false, WM_SYSKEYUP, 0xE01C0001},
      {"Alt+F4", true, false, WM_SYSKEYDOWN, 0x203E0001},
      {"F10", true, false, WM_SYSKEYDOWN, 0x00440001},  // F10 alone too
      {"F10", false, false, WM_SYSKEYUP, 0xC0440001},
      {"Ctrl+Alt+E", true, false, WM_KEYDOWN, 0x20120001},  // as AltGr is
      {"vk:0xBA", true, false, WM_KEYDOWN, 0x00000001},     // no scan code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.chord) + (c.down ? " down" : " up") +
                 (c.repeat ? " repeated" : ""));
    // The optional is dereferenced unchecked, so every chord in this table must be one that
    // ParseKeyChord accepts.
    const Message m =
        KeyEventMessage(*ParseKeyChord(c.chord), c.down, c.repeat);
    EXPECT_EQ(m.msg, c.msg);
    EXPECT_EQ(m.wparam, static_cast<uintptr_t>(ParseKeyChord(c.chord)->vk));
    // Only the low 32 bits are compared, so it doesn't matter how bit 31 of a key-up is extended
    // in a wider lparam.
    EXPECT_EQ(static_cast<uint32_t>(m.lparam), c.keyData);
  }
}

// The synthesiser on a headless back end; each dispatch takes the events
// it pushed, with the keys held at that moment.
class InputSynthTest : public ::testing::Test {
 protected:
  struct Seen {
    Message message;
    std::vector<int> held;  // of kWatched
  };
  // Held() reports keys in this order, so expected lists must follow it. A key that isn't listed
  // here never shows up, however long it is held.
  static constexpr int kWatched[] = {VK_SHIFT,    VK_LSHIFT, VK_CONTROL,
                                     VK_LCONTROL, VK_MENU,   VK_LMENU,
                                     VK_LWIN,     'E',       'S'};

  // The callback empties the queue on each dispatch and reads the held keys straight after each
  // poll, before InputSynth can change them again. Its result tells InputSynth whether the program
  // still runs; tests set alive to false to end it.
  InputSynthTest()
      : platform(HeadlessOptions{}), input(platform, [this] {
          ++dispatches;
          Message m;
          while (platform.PollEvent(m)) seen.push_back({m, Held()});
          return alive;
        }) {}

  std::vector<int> Held() const {
    std::vector<int> held;
    for (int vk : kWatched)
      if (platform.IsKeyHeld(vk)) held.push_back(vk);
    return held;
  }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> out;
    for (const Seen& s : seen) out.push_back(s.message.msg);
    return out;
  }

  // The platform must be declared before input, which is built from it. The members below input
  // are built after it, so the callback may only run once construction is over.
  HeadlessPlatform platform;
  InputSynth input;
  std::vector<Seen> seen;
  int dispatches = 0;
  bool alive = true;
};

TEST_F(InputSynthTest, AKeyIsHeldWithItsModifiersUntilItsKeyUp) {
  ASSERT_TRUE(input.Key(*ParseKeyChord("Ctrl+E")));
  // Key dispatches once for the key-down and once for the key-up. Ctrl only changes the held
  // state; it sends no message of its own.
  EXPECT_EQ(dispatches, 2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].message.msg, WM_KEYDOWN);
  EXPECT_EQ(seen[0].held, (std::vector<int>{VK_CONTROL, VK_LCONTROL, 'E'}));
  // The key-up comes when nothing is held any more, as the release of the
  // last key leaves it.
  EXPECT_EQ(seen[1].message.msg, WM_KEYUP);
  EXPECT_TRUE(seen[1].held.empty());
}

TEST_F(InputSynthTest, DownAndUpSendOneMessageEachAndRepeatsSetThePreviousBit) {
  const KeyChord shiftE = *ParseKeyChord("Shift+E");
  ASSERT_TRUE(input.Down(shiftE));
  ASSERT_TRUE(input.Repeat(shiftE, 3));
  // Held() is read here between calls, outside a dispatch: Down leaves the keys held, and Repeat
  // doesn't release them.
  EXPECT_EQ(Held(), (std::vector<int>{VK_SHIFT, VK_LSHIFT, 'E'}));
  ASSERT_TRUE(input.Up(shiftE));
  EXPECT_TRUE(Held().empty());
  ASSERT_EQ(Messages(),
            (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYDOWN, WM_KEYDOWN,
                                   WM_KEYDOWN, WM_KEYUP}));
  EXPECT_EQ(dispatches, 5);  // each repeat dispatched on its own
  EXPECT_EQ(seen[0].message.lparam & KF_REPEAT_BIT, 0);
  for (int i = 1; i <= 3; ++i)
    EXPECT_NE(seen[static_cast<size_t>(i)].message.lparam & KF_REPEAT_BIT, 0);
}

TEST_F(InputSynthTest, AltMakesSystemKeys) {
  ASSERT_TRUE(input.Key(*ParseKeyChord("Alt+Enter")));
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_SYSKEYDOWN, WM_SYSKEYUP}));
  // Enter is down as well, but it isn't in kWatched, so only the general and the left Alt key are
  // listed.
  EXPECT_EQ(seen[0].held, (std::vector<int>{VK_MENU, VK_LMENU}));
}

TEST_F(InputSynthTest, TheRegisteredHotKeyArrivesAsWmHotkeyAlone) {
  platform.RegisterHotKey(0xBEEF, kModWin, 'S');
  ASSERT_TRUE(input.Key(*ParseKeyChord("Win+S")));
  // Neither a key-down nor a key-up of S reaches the queue: WM_HOTKEY replaces both, and its
  // wparam carries the id given at registration.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message.msg, WM_HOTKEY);
  EXPECT_EQ(seen[0].message.wparam, 0xBEEFu);
  EXPECT_EQ(seen[0].held, (std::vector<int>{VK_LWIN, 'S'}));
  // Other modifiers, or none, make it an ordinary key again.
  seen.clear();
  ASSERT_TRUE(input.Key(*ParseKeyChord("Win+Shift+S")));
  ASSERT_TRUE(input.Key(*ParseKeyChord("S")));
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_KEYDOWN, WM_KEYUP, WM_KEYDOWN,
                                               WM_KEYUP}));
}

// The callback records the events before it returns false, so the first message is still seen. Key
// then stops without its key-up, and Repeat stops after one of its five.
TEST_F(InputSynthTest, NothingMoreIsSentOnceTheProgramHasEnded) {
  alive = false;
  EXPECT_FALSE(input.Key(*ParseKeyChord("E")));
  EXPECT_EQ(Messages(), (std::vector<uint32_t>{WM_KEYDOWN}));
  seen.clear();
  EXPECT_FALSE(input.Repeat(*ParseKeyChord("E"), 5));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(InputSynthTest, TheMouseKeepsItsButtonAndPacksClientCoordinates) {
  ASSERT_TRUE(input.Mouse(MouseAction::kMove, 1, 2));
  ASSERT_TRUE(input.Mouse(MouseAction::kDown, 10, 20));
  ASSERT_TRUE(input.Mouse(MouseAction::kMove, -1, -2));
  ASSERT_TRUE(input.Mouse(MouseAction::kUp, 32767, -32768));
  ASSERT_TRUE(input.Mouse(MouseAction::kRight, 3, 4));
  struct Want {
    uint32_t msg;
    uintptr_t wparam;
    uint32_t lparam;
  };
  // x goes in the low and y in the high 16 bits: (10, 20) is 0x0014000A, and (-1, -2) is
  // 0xFFFEFFFF in two's complement. A move between down and up carries MK_LBUTTON, while the up
  // itself no longer does.
  const Want want[] = {
      {WM_MOUSEMOVE, 0, 0x00020001},
      {WM_LBUTTONDOWN, MK_LBUTTON, 0x0014000A},
      {WM_MOUSEMOVE, MK_LBUTTON, 0xFFFEFFFF},
      {WM_LBUTTONUP, 0, 0x80007FFF},
      {WM_RBUTTONDOWN, 0x0002, 0x00040003},
  };
  ASSERT_EQ(seen.size(), std::size(want));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].message.msg, want[i].msg);
    EXPECT_EQ(seen[i].message.wparam, want[i].wparam);
    EXPECT_EQ(static_cast<uint32_t>(seen[i].message.lparam), want[i].lparam);
  }
}

TEST_F(InputSynthTest, ACtrlDoubleClickIsTheSecondClickOfAPairWithCtrlHeld) {
  ASSERT_TRUE(input.Mouse(MouseAction::kCtrlDoubleClick, 5, 6));
  // All four messages are queued before the single dispatch, so Ctrl has to stay held until that
  // dispatch returns; it is released afterwards.
  EXPECT_EQ(dispatches, 1);
  EXPECT_EQ(Messages(),
            (std::vector<uint32_t>{WM_LBUTTONDOWN, WM_LBUTTONUP,
                                   WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  for (const Seen& s : seen) {
    EXPECT_NE(s.message.wparam & MK_CONTROL, 0u);
    EXPECT_EQ(s.held, (std::vector<int>{VK_CONTROL, VK_LCONTROL}));
  }
  EXPECT_TRUE(Held().empty());
}

}  // namespace
}  // namespace vokra::platform
