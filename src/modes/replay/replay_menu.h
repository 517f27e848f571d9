// REPLAY MODE's menus in the style of the game's own (title picture, title
// bar, boxes shaded from the fill picture) and the blinking outline of the
// selection; the notices drawn over them are in notices.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/frame.h"
#include "core/game_text.h"
#include "modes/replay/notices.h"

namespace vokra {

// Build flags.
inline constexpr uint32_t MENU_INACTIVE = 0x01;
inline constexpr uint32_t MENU_BACK = 0x02;
inline constexpr uint32_t MENU_SORT = 0x04;
inline constexpr uint32_t MENU_BIGFONT = 0x08;

// Bits of Menu::state.
inline constexpr uint8_t kMenuActive = 0x01;
inline constexpr uint8_t kMenuBigFont = 0x02;
inline constexpr uint8_t kMenuHasBack = 0x04;

// The tags the actions receive: the extension a file menu loads, or MAIN.
inline constexpr uint32_t kHighlightMenuTag = 0x2E48494C;  // ".HIL"
inline constexpr uint32_t kReplayMenuTag = 0x2E52504C;     // ".RPL"
inline constexpr uint32_t kMainMenuTag = 0x4D41494E;       // "MAIN"

inline constexpr int8_t kNoNeighbour = -1;
// Neighbour indices and the selection are signed 8-bit, so a menu holds at
// most this many entries besides "BACK".
inline constexpr size_t kMaxMenuEntries = 126;
inline constexpr size_t kMaxRecordingFiles = 45;
inline constexpr int kBlinkTimerId = 3;
inline constexpr uint32_t kReturnPending = 0x8000;

inline constexpr uint8_t kTitleShade = 1;
inline constexpr uint8_t kFileEntryShade = 4;
inline constexpr uint8_t kMainEntryShade = 11;
inline constexpr uint8_t kBackShade = 11;
inline constexpr uint8_t kOkButtonShade = 13;
inline constexpr uint8_t kNoticeShade = 14;

// Added to the fill picture's pixels by shade index.
inline constexpr std::array<uint8_t, 16> kShadeOffsets = {
    0x60, 0x60, 0x60, 0x20, 0x40, 0x40, 0x40, 0x60,
    0x20, 0x60, 0x80, 0xA0, 0x40, 0xC0, 0xE0, 0xE0};
// The selection's outline colour by blink phase.
inline constexpr std::array<uint8_t, 8> kBlinkColours = {2, 2, 1, 1,
                                                         7, 7, 1, 1};

inline constexpr const char* kNoRecordingsText =
    "No highlight and replay files found.";

struct MenuEntry {
  int32_t x = 0, y = 0;  // top-left corner of the box
  std::string text;
  int32_t index = 0;
  uint32_t textWidth = 0;
  int8_t up = kNoNeighbour, down = kNoNeighbour;
  int8_t left = kNoNeighbour, right = kNoNeighbour;
  uint8_t shade = 0;
};

using MenuAction = void (*)(const MenuEntry& entry, uint32_t tag);

struct Menu {
  uint32_t boxWidth = 0;
  uint32_t boxHeight = 0;
  std::string title;
  uint8_t state = 0;
  uint8_t mode = 0;  // the mode whose draw shows the menu
  uint32_t tag = 0;
  MenuAction action = nullptr;
  uint8_t count = 0;  // "BACK" included
  int8_t selected = 0;
  uint8_t entryShade = 0;
  Menu* parent = nullptr;
  std::vector<MenuEntry> entries;
  // The title and labels as drawn, painted again while they stay the same.
  mutable TextStamps labels;

  bool Active() const { return (state & kMenuActive) != 0; }
  bool BigFont() const { return (state & kMenuBigFont) != 0; }
  bool HasBack() const { return (state & kMenuHasBack) != 0; }
};

struct ReplayMenuState {
  // Most recently built first; the menus live for the whole run.
  std::vector<std::unique_ptr<Menu>> menus;
  Menu* current = nullptr;
  Menu* highlights = nullptr;
  Menu* replays = nullptr;
  Menu* selectView = nullptr;
  std::vector<std::string> highlightNames;
  std::vector<std::string> replayNames;
  uint32_t returnRequest = 4;  // REPLAY MODE itself: nothing pending
  uint8_t blinkPhase = 0;
};

ReplayMenuState& ReplayMenu();
void ResetReplayMenuState();
// The menu that takes the keys, nullptr while none was built; read only.
const Menu* CurrentMenu();

// Measures like MeasureGameText; the layout takes it as an argument so that
// it can be checked with made-up text sizes.
using TextMeasure = void (*)(const char* text, uint32_t& width,
                             uint32_t& height, bool firstLineOnly,
                             bool bigFont);

// The menu record for texts laid out in centred columns, or nullptr when
// there are no texts. Sorts texts in place with MENU_SORT. Touches no
// state.
std::unique_ptr<Menu> MakeMenu(const std::string& title,
                               std::span<std::string> texts, uint8_t mode,
                               MenuAction action, uint8_t shade, uint32_t flags,
                               uint32_t tag, TextMeasure measure);
// MakeMenu with the game font's sizes; the menu goes to the head of the
// menu list and becomes current.
Menu* BuildMenu(const std::string& title, std::span<std::string> texts,
                uint8_t mode, MenuAction action, uint8_t shade, uint32_t flags,
                uint32_t tag);

void DrawMenu(const Menu& menu, uint8_t* frame, int pitch);
// Both clip to the 320x200 box.
void ShadeRect(uint8_t* frame, int pitch, int x0, int y0, int x1, int y1,
               uint8_t shade);

bool MenuKey(uint32_t vk);
void MenuBack();
void ActivateMenu(Menu* menu);
void DeactivateCurrentMenu();
// The "SELECT VIEW" action: entry 0 opens the highlights, 1 the replays.
void SelectView(const MenuEntry& entry, uint32_t tag);

// The names (without extension) of at most 45 files matching pattern;
// one more queues warning for REPLAY MODE.
size_t ListRecordingFiles(const std::string& pattern,
                          std::vector<std::string>& names,
                          const std::string& warning);

void BlinkTimerProc();

// REPLAY MODE's operations while no recording plays.
bool ReplayInit();
void ReplayEnter(int previousMode);
void ReplayLeave(int nextMode);
bool ReplayKey(uint32_t vk, uint32_t keyData);
const GamePalette* ReplayPalette();

}  // namespace vokra
