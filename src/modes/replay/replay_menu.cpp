/*
 * Builds, draws and steers the text menus from which recordings are chosen. MakeMenu lays the
 * entries out in centred columns and links each one to its neighbours, so that MenuKey moves the
 * selection by following stored indexes instead of comparing positions. BuildMenu hands the
 * finished menu to the shared state, whose current pointer decides which menu the keys act on.
 * Going into a submenu or back moves that pointer together with the active bit. The blink timer
 * advances a colour phase in the same state and requests the redraw that shows it.
 */
#include "modes/replay/replay_menu.h"

#include <algorithm>
#include <cstdlib>

#include "base/files.h"
#include "base/strings.h"
#include "core/display.h"
#include "core/frame_clock.h"
#include "core/game_text.h"
#include "core/mode.h"
#include "core/pictures.h"
#include "core/shell.h"
#include "modes/replay/replay.h"

namespace vokra {

using namespace win;

namespace {

ReplayMenuState g_state;

// Text sizes beyond this cannot matter in a 320x200 frame; the bound keeps
// the layout arithmetic far from overflow.
constexpr uint32_t kMeasureLimit = 0xFFFF;

struct TextSize {
  uint32_t width;
  uint32_t height;
};

TextSize Measured(TextMeasure measure, const char* text, bool big) {
  uint32_t w = 0;
  uint32_t h = 0;
  measure(text, w, h, false, big);
  return {std::min(w, kMeasureLimit), std::min(h, kMeasureLimit)};
}

}  // namespace

ReplayMenuState& ReplayMenu() { return g_state; }
// Replacing the state frees the menus it owns, so a pointer kept from BuildMenu is dead after this
// call.
void ResetReplayMenuState() {
  g_state = ReplayMenuState{};
  ResetNotices();
}
const Menu* CurrentMenu() { return g_state.current; }

// --- building ---------------------------------------------------------------

std::unique_ptr<Menu> MakeMenu(const std::string& title,
                               std::span<std::string> texts, uint8_t mode,
                               MenuAction action, uint8_t shade, uint32_t flags,
                               uint32_t tag, TextMeasure measure) {
  // No texts means no menu: BuildMenu then returns null too and leaves the current menu as it was.
  if (texts.empty()) return nullptr;
  // Sorts the caller's own strings in place, before the cut to kMaxMenuEntries, so the cut drops
  // the last names in sorted order. An entry's index counts in the sorted order.
  if (flags & MENU_SORT) SortNamesNoCase(texts);
  const size_t n = std::min(texts.size(), kMaxMenuEntries);
  const bool big = (flags & MENU_BIGFONT) != 0;
  const bool back = (flags & MENU_BACK) != 0;
  const int64_t pad = big ? 2 : 0;

  auto menu = std::make_unique<Menu>();
  menu->state = static_cast<uint8_t>(
      ((flags & MENU_INACTIVE) ? 0 : kMenuActive) | (big ? kMenuBigFont : 0) |
      (back ? kMenuHasBack : 0));
  menu->title = title;
  menu->mode = mode;
  menu->tag = tag;
  menu->action = action;
  menu->entryShade = shade;
  menu->entries.resize(n + (back ? 1 : 0));

  uint32_t widest = 0;
  uint32_t lastHeight = 0;
  for (size_t i = 0; i < n; ++i) {
    MenuEntry& e = menu->entries[i];
    const TextSize size = Measured(measure, texts[i].c_str(), big);
    e.text = texts[i];
    e.index = static_cast<int32_t>(i);
    e.textWidth = size.width;
    e.shade = shade;
    widest = std::max(widest, size.width);
    lastHeight = size.height;
  }
  // Room for the widest text with 4 pixels on both sides and 1 above and below. In the small font,
  // texts 40 wide and 6 high give boxes of 48 by 8. The last text's height stands for all of them.
  const int64_t w = widest + pad + 8;
  const int64_t h = lastHeight + pad + 2;
  menu->boxWidth = static_cast<uint32_t>(w);
  menu->boxHeight = static_cast<uint32_t>(h);

  const auto count = static_cast<int64_t>(n);
  // As many columns as the entries need when a column holds about 168 pixels of rows. With boxes 8
  // high, 40 entries need 360 pixels: (360 + 166) / 168 = 3 columns, 13 base rows and 1 extra.
  const int64_t columns = ((h + 1) * count + 166) / 168;  // at least 1
  const int64_t baseRows = count / columns;
  const int64_t extras = count % columns;
  const int64_t step = w + pad + 4;
  // The 324 is the frame's 320 plus the gap of 4 that follows the last column. Three small-font
  // columns of 48 start at 84, 136 and 188 and end at 236, which leaves 84 on both sides.
  int64_t x = (324 - (w + 4) * columns) / 2;
  const int64_t firstY =
      (201 - (baseRows + (extras > 0 ? 1 : 0)) * (h + 1)) / 2;
  // The extra rows go to adjacent columns in the middle: one extra in 3 columns gives 13, 14 and
  // 13 rows.
  const int64_t firstExtra = (columns - extras) / 2;

  // Columns before the first extra row are empty when there are fewer
  // entries than columns; the loop starts past them.
  int64_t c = baseRows == 0 ? firstExtra : 0;
  x += c * step;
  int64_t extrasLeft = extras;
  int64_t previousExtra = 0;
  int64_t k = 0;
  for (; c < columns && k < count; ++c) {
    const int64_t extra = (c >= firstExtra && extrasLeft > 0) ? 1 : 0;
    extrasLeft -= extra;
    const int64_t rows = baseRows + extra;
    for (int64_t r = 0; r < rows; ++r, ++k) {
      MenuEntry& e = menu->entries[static_cast<size_t>(k)];
      e.x = static_cast<int32_t>(x);
      e.y = static_cast<int32_t>(firstY + r * (h + pad + 1));
      // Neighbours are entry indexes stored in an int8_t, so kMaxMenuEntries must not exceed 127,
      // BACK's index being one past the last text.
      e.up = r > 0 ? static_cast<int8_t>(k - 1) : kNoNeighbour;
      if (r < rows - 1)
        e.down = static_cast<int8_t>(k + 1);
      else
        e.down = back ? static_cast<int8_t>(count) : kNoNeighbour;
      // Left and right keep the row, so the distance is the length of the column being crossed. In
      // columns of 13, 14 and 13, entry 13 has 0 on its left and 13 + 14 = 27 on its right. Entry
      // 26, alone in the extra row, has neither.
      e.left = (c > 0 && (r < baseRows || previousExtra))
                   ? static_cast<int8_t>(k - baseRows - previousExtra)
                   : kNoNeighbour;
      e.right = (c < columns - 1 && (r < baseRows || extrasLeft > 0))
                    ? static_cast<int8_t>(k + rows)
                    : kNoNeighbour;
    }
    previousExtra = extra;
    x += step;
  }

  if (back) {
    MenuEntry& b = menu->entries[n];
    b.text = "BACK";
    b.textWidth = Measured(measure, "BACK", big).width;
    b.x = static_cast<int32_t>(160 - w / 2);
    int64_t lowest = menu->entries[0].y;
    for (size_t i = 0; i < n; ++i)
      lowest = std::max<int64_t>(lowest, menu->entries[i].y);
    b.y = static_cast<int32_t>(lowest + h + pad + 5);
    b.shade = kBackShade;
    b.index = static_cast<int32_t>(n);
    // Up goes to the nearest entry, the later one on ties.
    int64_t nearest = 521;
    b.up = 0;
    for (size_t i = 0; i < n; ++i) {
      const int64_t d = std::llabs(int64_t{b.x} - menu->entries[i].x) +
                        std::llabs(int64_t{b.y} - menu->entries[i].y);
      if (d <= nearest) {
        nearest = d;
        b.up = static_cast<int8_t>(i);
      }
    }
  }
  menu->count = static_cast<uint8_t>(menu->entries.size());
  // A menu with BACK opens with BACK selected.
  menu->selected = back ? static_cast<int8_t>(n) : 0;
  return menu;
}

Menu* BuildMenu(const std::string& title, std::span<std::string> texts,
                uint8_t mode, MenuAction action, uint8_t shade, uint32_t flags,
                uint32_t tag) {
  auto menu =
      MakeMenu(title, texts, mode, action, shade, flags, tag, MeasureGameText);
  if (!menu) return nullptr;
  // Taken before the move empties the unique_ptr. The menu itself stays at this address while the
  // state owns it.
  Menu* made = menu.get();
  g_state.menus.insert(g_state.menus.begin(), std::move(menu));
  // The new menu becomes current even when MENU_INACTIVE left its active bit clear.
  g_state.current = made;
  return made;
}

// --- drawing ----------------------------------------------------------------

void ShadeRect(uint8_t* frame, int pitch, int x0, int y0, int x1, int y1,
               uint8_t shade) {
  const Picture* fill = FillPicture();
  const std::span<const uint8_t> source =
      fill ? fill->Pixels() : std::span<const uint8_t>();
  ShadeBox(frame, pitch, x0, y0, x1, y1, source, kShadeOffsets[shade & 15]);
}

void DrawMenu(const Menu& menu, uint8_t* frame, int pitch) {
  DrawRectOutline(frame, pitch, 0, 0, 319, 15, 2, 1);
  ShadeRect(frame, pitch, 2, 2, 317, 13, kTitleShade);
  menu.labels.Begin();
  // Label 0 is the title, so entry i uses label i + 1.
  menu.labels.Draw(0, menu.title, 0, 4, frame, pitch, true, -1, TEXT_HCENTRE);
  const bool big = menu.BigFont();
  const int w = static_cast<int>(menu.boxWidth);
  const int h = static_cast<int>(menu.boxHeight);
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    const MenuEntry& e = menu.entries[i];
    ShadeRect(frame, pitch, e.x, e.y, e.x + w - 1, e.y + h - 1, e.shade);
    // Signed: "BACK" can be wider than the boxes of very short names.
    const int textX = e.x + (w - static_cast<int>(e.textWidth)) / 2 + big;
    menu.labels.Draw(i + 1, e.text, textX, e.y + 1 + big, frame, pitch, big, 2,
                     0);
  }
  if (menu.selected >= 0 &&
      static_cast<size_t>(menu.selected) < menu.entries.size()) {
    const MenuEntry& s = menu.entries[static_cast<size_t>(menu.selected)];
    DrawRectOutline(frame, pitch, s.x, s.y, s.x + w - 1, s.y + h - 1, 1,
                    kBlinkColours[g_state.blinkPhase & 7]);
  }
}

// --- keys -------------------------------------------------------------------

void MenuBack() {
  // The menu left behind is kept, not freed, and the parent still has the selection it had before.
  Menu* current = g_state.current;
  if (!current || !current->parent) return;
  current->state &= static_cast<uint8_t>(~kMenuActive);
  current->parent->state |= kMenuActive;
  g_state.current = current->parent;
}

void ActivateMenu(Menu* menu) {
  if (!menu) return;
  menu->state |= kMenuActive;
  g_state.current = menu;
}

// Must run before ActivateMenu when switching: afterwards current is already the new menu, and its
// bit would be cleared instead.
void DeactivateCurrentMenu() {
  if (g_state.current)
    g_state.current->state &= static_cast<uint8_t>(~kMenuActive);
}

void SelectView(const MenuEntry& entry, uint32_t) {
  const bool highlights = entry.index == 0;
  Menu* target = highlights ? g_state.highlights : g_state.replays;
  // Without a target the current menu stays active beneath the notice.
  if (!target) {
    PostNotice(
        Format("NO %s FILES FOUND", highlights ? "HIGHLIGHT" : "REPLAY"));
    return;
  }
  DeactivateCurrentMenu();
  ActivateMenu(target);
}

bool MenuKey(uint32_t vk) {
  // A waiting notice takes Enter first; otherwise the same key would also trigger the entry behind
  // the box.
  if (vk == VK_RETURN && RemoveFirstNoticeFor(Shell().currentMode)) return true;
  Menu* menu = g_state.current;
  if (!menu || menu->entries.empty()) return false;
  const auto last = static_cast<int8_t>(menu->entries.size() - 1);
  const int8_t selected = std::clamp<int8_t>(menu->selected, 0, last);
  const MenuEntry& entry = menu->entries[static_cast<size_t>(selected)];
  int8_t next = kNoNeighbour;
  switch (vk) {
    case VK_BACK:
      if (!menu->HasBack()) return false;
      MenuBack();
      return true;
    case VK_RETURN:
      // BACK is the last entry when there is one, so the action is not called for it.
      if (menu->HasBack() && selected == last)
        MenuBack();
      else if (menu->action)
        menu->action(entry, menu->tag);
      return true;
    case VK_END:
      menu->selected = last;
      return true;
    case VK_HOME:
      menu->selected = 0;
      return true;
    case VK_LEFT:
      next = entry.left;
      break;
    case VK_UP:
      next = entry.up;
      break;
    case VK_RIGHT:
      next = entry.right;
      break;
    case VK_DOWN:
      next = entry.down;
      break;
    default:
      return false;
  }
  // A missing neighbour is negative, so the selection stays put at an edge.
  if (next < 0 || next > last) return false;
  menu->selected = next;
  return true;
}

// --- files and blink -----------------------------------------------------

size_t ListRecordingFiles(const std::string& pattern,
                          std::vector<std::string>& names,
                          const std::string& warning) {
  names.clear();
  for (const std::string& file : ListGameFiles(pattern)) {
    // Tested before adding, so exactly kMaxRecordingFiles files give no warning; one more does.
    if (names.size() == kMaxRecordingFiles) {
      // Shown when REPLAY MODE is first entered, whatever mode lists.
      QueueNotice(warning, kReplayModeIndex);
      break;
    }
    // Cuts the four characters of the extension, which RecordingFileName puts back when loading:
    // GAME1.HIL is listed as GAME1.
    names.push_back(file.size() > 4 ? file.substr(0, file.size() - 4)
                                    : std::string());
  }
  return names.size();
}

void BlinkTimerProc() {
  // Runs from 0 to 7 and wraps, since (7 + 1) & 7 is 0. The OK button of a notice blinks with the
  // same phase.
  g_state.blinkPhase = static_cast<uint8_t>((g_state.blinkPhase + 1) & 7);
  RequestRedraw();
}

void StartMenuBlink() {
  SetAppTimer(kBlinkTimerId, FrameClock().blinkPeriod, BlinkTimerProc);
}

void StopMenuBlink() { KillAppTimer(kBlinkTimerId); }

}  // namespace vokra
