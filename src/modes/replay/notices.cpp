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
    // A text wider than 310 or higher than 165 still gets a box that starts
    // on the frame; its far edges are clipped.
    const int left = std::max(0, (310 - w) / 2);
    const int top = std::max(0, (165 - h) / 2);
    const char* text = it->text.c_str();
    DrawRectOutline(frame, pitch, left, top, left + w + 10, top + h + 35, 1, 1);
    ShadeRect(frame, pitch, left + 1, top + 1, left + w + 9, top + h + 34,
              kNoticeShade);
    DrawGameText("WARNING", 0, top + 5, frame, pitch, false, -1, TEXT_HCENTRE);
    DrawGameText(text, 0, top + 15, frame, pitch, false, -1, TEXT_HCENTRE);
    DrawRectOutline(frame, pitch, 135, top + h + 20, 182, top + h + 30, 1,
                    kBlinkColours[ReplayMenu().blinkPhase & 7]);
    ShadeRect(frame, pitch, 136, top + h + 21, 181, top + h + 29,
              kOkButtonShade);
    DrawGameText("OK", 0, top + h + 23, frame, pitch, false, -1, TEXT_HCENTRE);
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
