// REPLAY MODE while no recording plays: the menus over the title picture,
// the notices, and the way back when there is nothing to play.
#include <algorithm>
#include <cstring>

#include "base/copy_block.h"
#include "base/strings.h"
#include "core/display.h"
#include "core/mode.h"
#include "core/pictures.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "modes/replay/playback.h"
#include "modes/replay/replay.h"
#include "modes/replay/replay_menu.h"

namespace vokra {

using namespace win;

namespace {

const char kReplayHelp[] =
    "\nSELECT HIGHLIGHT OR REPLAY FILE TO SEE AND\nPRESS ENTER. REPLAY SPEED "
    "IS CONTROLLED WITH\n+/-. PRESS ESCAPE TO STOP WATCHING. PRESS F "
    "TO\nTOGGLE FRAME RATE DISPLAY. PRESS P FOR PAUSE.\nWHILE PAUSED PRESS N "
    "TO ADVANCE TO NEXT FRAME.";

std::string TooManyFilesText(const char* kind) {
  return Format("More than 45 %s files found.\nVOKRA may behave erratically.",
                kind);
}

void OpenRecordingEntry(const MenuEntry& entry, uint32_t tag) {
  // The tag given to BuildMenu for each file menu comes back here, which lets both menus share
  // this action: ".HIL" loads a highlight, anything else a replay.
  LoadRecording(entry.text, tag == kHighlightMenuTag ? RecordingKind::Highlight
                                                     : RecordingKind::Replay);
}

// Drops the no-files notice once Enter has acknowledged it, so that going
// back and forth does not pile up copies of it.
void ReleaseNoRecordingsNotice() {
  RemoveNotice(kReplayModeIndex, kNoRecordingsText);
}

}  // namespace

bool ReplayInit() {
  auto& s = ReplayMenu();
  ListRecordingFiles("*.hil", s.highlightNames, TooManyFilesText("highlight"));
  ListRecordingFiles("*.rpl", s.replayNames, TooManyFilesText("replay"));
  // With neither kind of file no menu is built, so highlights and replays stay null, and
  // ReplayEnter takes that as the sign to post the notice and arrange the way back.
  if (s.highlightNames.empty() && s.replayNames.empty()) return true;
  constexpr uint32_t kFileMenuFlags = MENU_INACTIVE | MENU_BACK | MENU_SORT;
  s.highlights = BuildMenu("VIEW HIGHLIGHTS", s.highlightNames,
                           kReplayModeIndex, OpenRecordingEntry,
                           kFileEntryShade, kFileMenuFlags, kHighlightMenuTag);
  s.replays = BuildMenu("VIEW REPLAYS", s.replayNames, kReplayModeIndex,
                        OpenRecordingEntry, kFileEntryShade, kFileMenuFlags,
                        kReplayMenuTag);
  std::string views[] = {"VIEW HIGHLIGHTS", "VIEW REPLAYS"};
  // Built last and without MENU_INACTIVE, because each build makes its menu the current one and
  // this is the menu to start from. It exists only now, so the parent links of the file menus are
  // set afterwards.
  s.selectView = BuildMenu("SELECT VIEW", views, kReplayModeIndex, SelectView,
                           kMainEntryShade, MENU_BIGFONT, kMainMenuTag);
  // BuildMenu gives nullptr for an empty list, so with only replay files s.highlights is null
  // here.
  if (s.highlights) s.highlights->parent = s.selectView;
  if (s.replays) s.replays->parent = s.selectView;
  AllocateRecordingSprites();
  return true;
}

void ReplayEnter(int previousMode) {
  auto& s = ReplayMenu();
  SetPalette(&StandardPalette, &Shell().currentFrame, 1);
  StartMenuBlink();
  if (previousMode != kReplayModeIndex && !s.highlights && !s.replays) {
    PostNotice(kNoRecordingsText);
    // The low bits keep the mode to go back to and 0x8000 marks the request as waiting for Enter:
    // from mode 2 the value is 0x8002. Entering from REPLAY MODE itself stores nothing, since
    // there would be no other mode to return to.
    s.returnRequest = static_cast<uint32_t>(previousMode) | kReturnPending;
  }
}

void ReplayLeave(int) {
  StopMenuBlink();
  ReleaseRecording();
  ReplayMenu().returnRequest = kReplayModeIndex;
}

bool ReplayKey(uint32_t vk, uint32_t) {
  auto& s = ReplayMenu();
  if ((s.returnRequest & kReturnPending) && vk == VK_RETURN) {
    s.returnRequest &= ~kReturnPending;
    ReleaseNoRecordingsNotice();
    // Copied out before the switch, because ReplayLeave overwrites returnRequest. The flag is
    // already cleared, so 0x8002 has become 2; a number outside the modes falls back to the first
    // mode.
    const uint32_t back = s.returnRequest;
    SwitchMode(back < kModeCount ? static_cast<int>(back) : kFirstModeIndex);
    return true;
  }
  return MenuKey(vk);
}

uint8_t* DrawReplayMenu(uint8_t* frame, int pitch) {
  const Picture* title = TitlePicture();
  if (title)
    CopyRows(frame, pitch, title->Pixels().data(), kFrameWidth, kFrameWidth,
             kFrameHeight);
  else
    FillRows(frame, pitch, kFrameWidth, kFrameHeight, 0);
  // A notice takes the place of the menus: they are drawn only once no notice is left to show.
  if (DrawFirstNotice(frame, pitch)) return frame;
  const int mode = Shell().currentMode;
  for (const auto& menu : ReplayMenu().menus)
    if (menu->Active() && menu->mode == mode) DrawMenu(*menu, frame, pitch);
  return frame;
}

const GamePalette* ReplayPalette() {
  return RecordingLoaded() ? PitchPaletteOp() : &StandardPalette;
}

void ResetReplayMode() {
  ResetReplayMenuState();
  ResetPlaybackState();
}

EditorMode ReplayModeRecord() {
  EditorMode mode{
      ReplayInit,    ReplayEnter, ReplayLeave,   ReplayKey, DrawReplayMenu,
      ReplayPalette, kReplayHelp, "REPLAY MODE", 0x78,      0};
  mode.reset = ResetReplayMode;
  // The help is read over the title picture.
  mode.helpOnBackground = true;
  return mode;
}

}  // namespace vokra
