#include "modes/replay/notices.h"

#include <algorithm>
#include <list>

#include "core/frame.h"
#include "core/game_text.h"
#include "core/shell.h"
#include "modes/replay/replay.h"
#include "modes/replay/replay_menu.h"

namespace vokra {

namespace {

std::list<Notice> g_notices;  // first in, first out

// The notice box is centred in the area above the menu line; a text larger
// than it still gets a box that starts on the frame, clipped at its far
// edges.
constexpr int kCentringWidth = 310;
constexpr int kCentringHeight = 165;
// The box around the text: a margin on each side, the heading above it,
// the OK button below.
constexpr int kBoxMarginX = 5;
constexpr int kHeadingTop = 5;
constexpr int kTextTop = 15;
constexpr int kBoxBelowText = 35;
// The OK button, at a fixed place across the frame, below the text.
constexpr int kButtonLeft = 135;
constexpr int kButtonRight = 182;
constexpr int kButtonBelowText = 20;
constexpr int kButtonHeight = 10;
constexpr int kButtonTextBelowText = 23;
constexpr uint8_t kOutlineColour = 1;
constexpr int kOutlineRings = 1;

}  // namespace

void ResetNotices() { g_notices.clear(); }

void QueueNotice(const std::string& text, int mode) {
  g_notices.push_back({text, mode});
}

void PostNotice(const std::string& text) {
  QueueNotice(text, Shell().currentMode);
}

bool RemoveFirstNoticeFor(int mode) {
  auto& q = g_notices;
  const auto it = std::find_if(
      q.begin(), q.end(), [mode](const Notice& n) { return n.mode == mode; });
  if (it == q.end()) return false;
  q.erase(it);
  return true;
}

size_t NoticeCount() { return g_notices.size(); }
std::vector<Notice> QueuedNotices() {
  return {g_notices.begin(), g_notices.end()};
}

bool DrawFirstNotice(uint8_t* frame, int pitch) {
  const int mode = Shell().currentMode;
  auto& q = g_notices;
  for (auto it = q.begin(); it != q.end();) {
    if (it->mode != mode) {
      ++it;
      continue;
    }
    uint32_t tw = 0;
    uint32_t th = 0;
    MeasureGameText(it->text.c_str(), tw, th, true, false);
    if (tw >= kFrameWidth || th >= kFrameHeight) {
      // Too large to show at all: dropped, and the next one (or the menu)
      // takes its place in this same drawing.
      it = q.erase(it);
      continue;
    }
    const int w = static_cast<int>(tw);
    const int h = static_cast<int>(th);
    const int left = std::max(0, (kCentringWidth - w) / 2);
    const int top = std::max(0, (kCentringHeight - h) / 2);
    const int right = left + w + 2 * kBoxMarginX;
    const int bottom = top + h + kBoxBelowText;
    const int buttonTop = top + h + kButtonBelowText;
    const int buttonBottom = buttonTop + kButtonHeight;
    const char* text = it->text.c_str();
    DrawRectOutline(frame, pitch, left, top, right, bottom, kOutlineRings,
                    kOutlineColour);
    ShadeRect(frame, pitch, left + 1, top + 1, right - 1, bottom - 1,
              kNoticeShade);
    DrawGameText("WARNING", 0, top + kHeadingTop, frame, pitch, false, -1,
                 TEXT_HCENTRE);
    DrawGameText(text, 0, top + kTextTop, frame, pitch, false, -1,
                 TEXT_HCENTRE);
    DrawRectOutline(frame, pitch, kButtonLeft, buttonTop, kButtonRight,
                    buttonBottom, kOutlineRings,
                    kBlinkColours[ReplayMenu().blinkPhase & 7]);
    ShadeRect(frame, pitch, kButtonLeft + 1, buttonTop + 1, kButtonRight - 1,
              buttonBottom - 1, kOkButtonShade);
    DrawGameText("OK", 0, top + h + kButtonTextBelowText, frame, pitch, false,
                 -1, TEXT_HCENTRE);
    return true;
  }
  return false;
}

bool RemoveNotice(int mode, const std::string& text) {
  const auto it = std::find_if(
      g_notices.begin(), g_notices.end(),
      [&](const Notice& n) { return n.mode == mode && n.text == text; });
  if (it == g_notices.end()) return false;
  g_notices.erase(it);
  return true;
}

}  // namespace vokra
