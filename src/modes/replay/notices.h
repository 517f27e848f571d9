// REPLAY MODE's WARNING notices: a queue, first in first out, each for the
// mode whose drawing shows it in a box with an OK button over the frame
// until Enter takes it away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vokra {

struct Notice {
  std::string text;
  int mode = 0;  // the mode whose draw shows it
};

// The queue empty, as at program start.
void ResetNotices();
// PostNotice with the mode given.
void QueueNotice(const std::string& text, int mode);
// False when no notice for the mode is queued.
bool RemoveFirstNoticeFor(int mode);
// Takes out the first notice of that text for the mode; false when there is
// none.
bool RemoveNotice(int mode, const std::string& text);
size_t NoticeCount();
// A copy of the queued notices, first in first out.
std::vector<Notice> QueuedNotices();
// Draws the first notice of the current mode; notices too large for the
// frame are dropped on the way. False when none was drawn.
bool DrawFirstNotice(uint8_t* frame, int pitch);

}  // namespace vokra
