// The translated events a back end holds for the core's next polls.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/platform.h"

namespace vokra::platform {

class EventQueue {
 public:
  void Push(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    events_.push_back({msg, wparam, lparam});
  }
  void Push(const Message& m) { events_.push_back(m); }

  // The core coalesces paints itself; one waiting here is enough.
  void PushPaint();

  bool Pop(Message& out);
  bool empty() const { return events_.empty(); }
  void clear() { events_.clear(); }

 private:
  std::deque<Message> events_;
};

}  // namespace vokra::platform
