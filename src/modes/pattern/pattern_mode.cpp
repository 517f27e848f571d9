/*
 * Lets the user page through the 16x16 patterns of each pitch and delete, swap, replace or save
 * them. PatternModeRecord hands the handlers to the shell. A key press goes through PatternModeKey
 * to the functions that move the selection or edit, and PatternModeDraw then paints whatever
 * g_state selects. Selection and zoom live in g_state and the patterns in the shared Pitches()
 * data, so an edit changes that data in place, marks the pitch as changed and invalidates the
 * pitch view. A bitmap changed on disk comes in by another way: OwnsPatternBitmap recognises its
 * name and ImportChangedPatternBitmap selects and replaces the pattern.
 */
#include "modes/pattern/pattern_mode.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "base/copy_block.h"
#include "base/files.h"
#include "base/strings.h"
#include "core/export_files.h"
#include "core/file_watch.h"
#include "core/game_text.h"
#include "core/messages.h"
#include "core/mode.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/bmp_decode.h"
#include "formats/image_file.h"

namespace vokra {

using namespace win;

namespace {

// PatternMode() gives this out by reference, so other code can store any value in it. The
// functions that index by it therefore call LimitPatternModeState first.
PatternModeState g_state;

// The top left corner that centres the pattern: 152 + 16 + 152 makes 320 pixels across, and 92 +
// 16 + 92 makes 200 down.
constexpr int kPatternX = (kFrameWidth - kPatternSize) / 2;   // 152
constexpr int kPatternY = (kFrameHeight - kPatternSize) / 2;  // 92
constexpr uint8_t kBackground = 3;
constexpr int kMaxZoom = 10;

const char kPatternHelp[] =
    "arrows right/left\t- next/previous pitch\narrows up/down\t\t- "
    "next/previous pattern\nhome/end\t\t\t- first/last pattern\npage "
    "up/down\t\t- \r10 patterns forward/\nbackward\nspace/backspace\t\t- "
    "change pitch type\nF2\t\t\t\t\t- save pattern to bitmap\ng\t\t\t\t\t- go "
    "to pattern\nc\t\t\t\t\t- change pattern number\ndelete\t\t\t\t- delete "
    "pattern\ninsert\t\t\t\t- \rreplace current\n\rpattern "
    "with\n\rcorresponding\nbitmap";

const char kOnlyPatternText[] = "Can't delete the only pattern";
const char kOutOfRangeText[] = "Pattern number out of range";

void ShowNotice(const std::string& text) {
  ShowMessage(text, kMessageMs, kCentredMessage);
}

// Indexes without a check, so pitchIndex must already be in range.
PitchSet& CurrentPitch() { return Pitches().pitches[g_state.pitchIndex]; }

// The highest pattern number the state can hold for a pitch: its last
// pattern, or 0 when it has none.
int LastPattern(const PitchSet& pitch) {
  // The number is kept in an int16_t, so a pitch of 40000 patterns gives 32767 here. The 0 for an
  // empty pitch is no promise that pattern 0 exists; PatternBytes checks that.
  const int last = std::min<int32_t>(pitch.patternCount - 1,
                                     std::numeric_limits<int16_t>::max());
  return std::max(last, 0);
}

// Stops at the first and last pitch instead of wrapping round. The pattern number is kept where
// the new pitch has it: from pattern 80 to a pitch of 50 patterns, it becomes 49.
void SetPitch(int index) {
  g_state.pitchIndex =
      static_cast<int8_t>(std::clamp(index, 0, kPitchCount - 1));
  LimitPatternModeState();
}

void SetPattern(int number) {
  // Makes pitchIndex valid before CurrentPitch uses it. The clamp below lets callers pass a plain
  // sum: 95 + 10 in a pitch of 100 patterns gives 99.
  LimitPatternModeState();
  g_state.patternNumber =
      static_cast<int16_t>(std::clamp(number, 0, LastPattern(CurrentPitch())));
}

void SetPitchType(int type) {
  auto& pitches = Pitches();
  pitches.currentPitchType =
      static_cast<int8_t>(std::clamp(type, 0, kPitchTypeCount - 1));
  ApplyPitchType(pitches.currentPitchType);
}

bool IsPatternOf(const PitchSet& pitch, int value) {
  return value >= 0 && value <= pitch.patternCount - 1;
}

void PatternModeEnter(int) { ApplyPitchType(Pitches().currentPitchType); }

// The pattern's pixels in memory, or nullptr when the pitch has no such
// pattern.
uint8_t* PatternBytes(int pitchIndex, int patternNumber) {
  // Both indices are checked here because the import and export functions take them as arguments,
  // not from the clamped state.
  if (pitchIndex < 0 || pitchIndex >= kPitchCount) return nullptr;
  PitchSet& pitch = Pitches().pitches[pitchIndex];
  if (!IsPatternOf(pitch, patternNumber)) return nullptr;
  return pitch.MutablePattern(static_cast<uint32_t>(patternNumber));
}

// The 256 pixel bytes of a 16 x 16 pattern bitmap, top row first, in the
// pitch palette's indices (current: the pattern's bytes now, or empty).
// False with the reason on anything else.
bool ReadPatternBitmap(GameFile& file, std::span<const uint8_t> current,
                       std::vector<uint8_t>& pixels, std::string& reason) {
  return ReadPitchPaletteBitmap(file, kPatternSize, kPatternSize,
                                "a pattern bitmap is 16x16", current, pixels,
                                reason);
}

}  // namespace

PatternModeState& PatternMode() { return g_state; }
void ResetPatternModeState() { g_state = PatternModeState{}; }

void LimitPatternModeState() {
  // The pitch has to be clamped first, since the limit for the pattern number is read from the
  // pitch it selects.
  g_state.pitchIndex = static_cast<int8_t>(
      std::clamp<int>(g_state.pitchIndex, 0, kPitchCount - 1));
  g_state.patternNumber = static_cast<int16_t>(
      std::clamp<int>(g_state.patternNumber, 0, LastPattern(CurrentPitch())));
  g_state.zoom =
      static_cast<uint8_t>(std::clamp<int>(g_state.zoom, 1, kMaxZoom));
}

// Checks the count itself instead of relying on the key handler, which tests it only to spare the
// user a pointless question.
void DeletePattern() {
  LimitPatternModeState();
  PitchSet& pitch = CurrentPitch();
  if (pitch.patternCount <= 1) {
    ShowNotice(kOnlyPatternText);
    return;
  }
  const uint32_t n = static_cast<uint32_t>(g_state.patternNumber);
  // Later patterns move down one place; the block keeps its size, so the
  // old last pattern's bytes stay behind it, past the count.
  const size_t from = static_cast<size_t>(n + 1) * kPatternBytes;
  // The end of the bytes to move, held to the block's real size in case that is shorter than the
  // count says. Deleting pattern 3 of 10, at 256 bytes each, moves bytes 1024 to 2559 down to 768.
  const size_t to =
      std::min(pitch.block.size(),
               static_cast<size_t>(pitch.patternCount) * kPatternBytes);
  // There is nothing to move when the last pattern goes, and the test also keeps the unsigned to -
  // from from wrapping.
  if (to > from)
    std::memmove(pitch.block.data() + from - kPatternBytes,
                 pitch.block.data() + from, to - from);
  --pitch.patternCount;
  MarkLayoutChanged(g_state.pitchIndex);
  // Every entry, also those of row 0 and past the image, which the game
  // may still read.
  for (uint32_t& entry : pitch.layout) {
    // Entries must follow the patterns that moved. With pattern 3 deleted, an entry naming 5 drops
    // by one pattern's bytes and names 4, entries naming 0 to 2 stay, and those that named 3 are
    // set to 0.
    const uint32_t named = PitchSet::PatternOf(entry);
    if (named == n)
      entry = 0;
    else if (named > n)
      entry -= kPatternBytes;
  }
  InvalidatePitchView();
  // Deleting the last pattern leaves the number one too high, for example 9 when 9 patterns
  // remain; this brings it back to 8.
  LimitPatternModeState();
}

// Exchanges the pixels of the selected pattern and pattern value. The layout is left alone, so
// places that named either number now show the other picture.
bool SwapPatterns(int value) {
  LimitPatternModeState();
  PitchSet& pitch = CurrentPitch();
  if (!IsPatternOf(pitch, value)) {
    ShowNotice(kOutOfRangeText);
    return false;
  }
  // Counts as success without marking a change; it also keeps swap_ranges from getting the same
  // range twice, which it doesn't allow.
  if (value == g_state.patternNumber) return true;
  uint8_t* a =
      pitch.MutablePattern(static_cast<uint32_t>(g_state.patternNumber));
  uint8_t* b = pitch.MutablePattern(static_cast<uint32_t>(value));
  std::swap_ranges(a, a + kPatternBytes, b);
  MarkPatternsChanged(g_state.pitchIndex);
  // The selection follows the picture to its new number.
  g_state.patternNumber = static_cast<int16_t>(value);
  InvalidatePitchView();
  return true;
}

// Refuses a number out of range and stays put, where SetPattern would clamp it.
bool GoToPattern(int value) {
  LimitPatternModeState();
  if (!IsPatternOf(CurrentPitch(), value)) {
    ShowNotice(kOutOfRangeText);
    return false;
  }
  g_state.patternNumber = static_cast<int16_t>(value);
  InvalidatePitchView();
  return true;
}

// The pitch is counted from 1 and the pattern from 0: index 0 and pattern 12 give pt1-12.bmp.
// PatternOfBitmapName reads this form back, so the two must change together.
std::string PatternBitmapName(int pitchIndex, int patternNumber) {
  return Format("pt%d-%d.bmp", pitchIndex + 1, patternNumber);
}

void ImportPatternBitmap(int pitchIndex, int patternNumber) {
  const std::string name =
      ImportImageName(PatternBitmapName(pitchIndex, patternNumber));
  ImportPatternBitmapFile(pitchIndex, patternNumber, name,
                          Format("Pattern replaced with %s OK", name.c_str()));
}

void ImportPatternBitmapFile(int pitchIndex, int patternNumber,
                             const std::string& name, const std::string& done) {
  // The bitmap is read in full into this buffer first, so a missing or refused file leaves the
  // pattern as it was.
  std::vector<uint8_t> pixels;
  {
    GameFile file = OpenGameFile(name, GF_READ | GF_SEQUENTIAL | GF_SHARE_READ);
    if (!file.Valid()) {
      ShowNotice(Format("%s not found.", name.c_str()));
      return;
    }
    // May be null, in which case the file is still read with an empty span and the import is
    // refused further down.
    const uint8_t* now = PatternBytes(pitchIndex, patternNumber);
    std::string reason;
    if (!ReadPatternBitmap(file,
                           now ? std::span<const uint8_t>(now, kPatternBytes)
                               : std::span<const uint8_t>(),
                           pixels, reason)) {
      ShowNotice(Format("Error replacing pattern with %s\n%s", name.c_str(),
                        reason.c_str()));
      return;
    }
  }
  uint8_t* pattern = PatternBytes(pitchIndex, patternNumber);
  if (!pattern) {
    ShowNotice(Format("Error replacing pattern with %s", name.c_str()));
    return;
  }
  // A successful read gives 256 bytes, exactly one pattern, so the copy stays inside it.
  std::copy(pixels.begin(), pixels.end(), pattern);
  ShowNotice(done);
  InvalidatePitchView();
  MarkPatternsChanged(pitchIndex);
}

// Gives no notice on failure; it returns false and PatternModeKey shows the message.
bool ExportPatternBitmap(int pitchIndex, int patternNumber) {
  const uint8_t* pattern = PatternBytes(pitchIndex, patternNumber);
  if (!pattern) return false;
  const std::string name =
      ExportImageName(PatternBitmapName(pitchIndex, patternNumber));
  // The colours of the pitch type applied last.
  if (!WriteIndexedImageFile(name, kPatternSize, kPatternSize,
                             std::span<const uint8_t>(pattern, kPatternBytes),
                             kPatternSize,
                             PaletteToBmpColours(PitchPalette(), 256)))
    return false;
  // Reached only once the file is written, so a failed save is neither noted nor reported as OK.
  NoteOwnFileWritten(name);
  ShowNotice(Format("Saved %s OK", name.c_str()));
  return true;
}

// Returns true for a key the mode handles, even when a limit means that nothing changes, and false
// for others.
bool PatternModeKey(uint32_t vk, uint32_t) {
  LimitPatternModeState();
  const int pattern = g_state.patternNumber;
  switch (vk) {
    case VK_RIGHT:
      SetPitch(g_state.pitchIndex + 1);
      return true;
    case VK_LEFT:
      SetPitch(g_state.pitchIndex - 1);
      return true;
    case VK_DOWN:
      SetPattern(pattern + 1);
      return true;
    case VK_UP:
      SetPattern(pattern - 1);
      return true;
    case VK_NEXT:
      SetPattern(pattern + 10);
      return true;
    case VK_PRIOR:
      SetPattern(pattern - 10);
      return true;
    case VK_HOME:
      SetPattern(0);
      return true;
    case VK_END:
      SetPattern(LastPattern(CurrentPitch()));
      return true;
    case VK_SPACE:
      SetPitchType(Pitches().currentPitchType + 1);
      return true;
    case VK_BACK:
      SetPitchType(Pitches().currentPitchType - 1);
      return true;
    case VK_ADD:
      if (g_state.zoom < kMaxZoom) ++g_state.zoom;
      return true;
    case VK_SUBTRACT:
      if (g_state.zoom > 1) --g_state.zoom;
      return true;
    case VK_DELETE:
      // No question whose yes would be refused anyway.
      if (CurrentPitch().patternCount <= 1)
        ShowNotice(kOnlyPatternText);
      else
        AskYesNo("Delete pattern", DeletePattern);
      return true;
    case 'C':
      AskNumber("Change pattern number to: ", 3, SwapPatterns);
      return true;
    case 'G':
      AskNumber("Go to pattern: ", 3, GoToPattern);
      return true;
    case VK_INSERT:
      ImportPatternBitmap(g_state.pitchIndex, g_state.patternNumber);
      return true;
    case VK_F2:
      if (!ExportPatternBitmap(g_state.pitchIndex, g_state.patternNumber))
        ShowMessage("Save failed", kMessageMs, kCentredMessage);
      return true;
    default:
      return false;
  }
}

// Here pitch is the distance in bytes between rows of the frame, not a playing field. Without a
// pattern to show, only the background and title are drawn.
uint8_t* PatternModeDraw(uint8_t* frame, int pitch) {
  LimitPatternModeState();
  FillRows(frame, pitch, kFrameWidth, kFrameHeight, kBackground);
  if (const uint8_t* pattern =
          PatternBytes(g_state.pitchIndex, g_state.patternNumber)) {
    CopyRows(frame + static_cast<ptrdiff_t>(kPatternY) * pitch + kPatternX,
             pitch, pattern, kPatternSize, kPatternSize, kPatternSize);
  }
  MagnifyFrame(frame, g_state.zoom, pitch);
  const std::string title = Format(
      "PITCH %d - PATTERN %d", g_state.pitchIndex + 1, g_state.patternNumber);
  // Drawn after MagnifyFrame so that the zoom doesn't enlarge the title.
  DrawGameText(title.c_str(), 0, 0, frame, pitch, true, -1, 0);
  return frame;
}

bool PatternOfBitmapName(const std::string& name, int& pitchIndex,
                         int& patternNumber) {
  // ptP-N.bmp or .png in any case, N as Insert writes it: no leading zero.
  if (!MatchNoCase("pt?-*.bmp", name.c_str()) &&
      !MatchNoCase("pt?-*.png", name.c_str()))
    return false;
  // In pt2-14.bmp the '2' gives index 1, and dropping four characters at each end leaves "14". A
  // matching name has at least eight characters, so the size can't go below zero; pt1-.bmp leaves
  // no digits and is refused below.
  const int pitch = name[2] - '1';
  const std::string digits = name.substr(4, name.size() - 8);
  constexpr size_t kMostDigits = 5;
  // Five digits at most, all of them checked, so std::stoi can't throw: 99999 fits an int. "0"
  // passes and "07" doesn't.
  if (pitch < 0 || pitch >= kPitchCount || digits.empty() ||
      digits.size() > kMostDigits || (digits[0] == '0' && digits.size() > 1) ||
      !std::all_of(digits.begin(), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  const int number = std::stoi(digits);
  // A well-formed name still fails if the pitch has no such pattern now. The outputs are set only
  // after this last check.
  if (!IsPatternOf(Pitches().pitches[pitch], number)) return false;
  pitchIndex = pitch;
  patternNumber = number;
  return true;
}

namespace {

bool OwnsPatternBitmap(const std::string& name) {
  int pitch = 0, number = 0;
  return PatternOfBitmapName(name, pitch, number);
}

// A pattern bitmap a paint program saved: its pitch and pattern are shown,
// in the pitch type and zoom shown before, and it is replaced as Insert
// would replace it, from the file that changed.
void ImportChangedPatternBitmap(const std::string& name) {
  int pitch = 0, number = 0;
  if (!PatternOfBitmapName(name, pitch, number)) return;
  // The pitch must come before the pattern, because SetPattern clamps to the last pattern of the
  // pitch selected.
  SetPitch(pitch);
  SetPattern(number);
  // Needed even though a successful import does it too: a failed one returns earlier, with the
  // selection already moved.
  InvalidatePitchView();
  ImportPatternBitmapFile(pitch, number, name, "Imported " + name);
}

}  // namespace

EditorMode PatternModeRecord() {
  // These values are matched to EditorMode's fields by position, so their order matters; the
  // handlers below are set by name.
  EditorMode mode{LoadPitchFiles,
                  PatternModeEnter,
                  NoLeave,
                  PatternModeKey,
                  PatternModeDraw,
                  PitchPaletteOp,
                  kPatternHelp,
                  "PATTERN MODE",
                  0x77,
                  0};
  mode.reset = ResetPatternModeState;
  mode.ownsFile = OwnsPatternBitmap;
  mode.importFile = ImportChangedPatternBitmap;
  return mode;
}

}  // namespace vokra
