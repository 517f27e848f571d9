/*
 * Hands messages out in the order they came; a paint is added only when a scan finds none waiting.
 */
#include "platform/event_queue.h"

#include "base/win_codes.h"

namespace vokra::platform {

void EventQueue::PushPaint() {
  for (const Message& m : events_)
    if (m.msg == win::WM_PAINT) return;
  Push(win::WM_PAINT, 0, 0);
}

bool EventQueue::Pop(Message& out) {
  if (events_.empty()) return false;
  out = events_.front();
  events_.pop_front();
  return true;
}

}  // namespace vokra::platform
