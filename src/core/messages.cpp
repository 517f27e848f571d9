/*
 * One MessageState holds both the message on show and the question waiting for an answer. AskYesNo
 * and AskNumber store an action, put their handler in keyCapture and show their text through
 * ShowMessage; RouteKeyDown then hands key-downs to that handler until the slot is cleared. A new
 * message or question replaces the old one, as nothing is stacked. The exit question does not use
 * the slot: exitPending sends keys to HandleExitKey ahead of any capture.
 */
#include "core/messages.h"

#include "base/strings.h"
#include "core/display.h"
#include "core/errors.h"
#include "core/shell.h"
#include "core/sprite_table.h"

namespace vokra {

using namespace win;

namespace {
MessageState g_messages;
constexpr size_t kMessageLimit = 2047;
constexpr size_t kPromptLimit = 127;  // the prompt texts are 128 bytes
constexpr char kCursorChar = 0x0C;
constexpr int kMessageTimer = 1;

void MessageTimerProc() {
  g_messages.visible = false;
  // App timers repeat, so the message's timer has to end itself here.
  KillAppTimer(kMessageTimer);
  g_messages.timerRunning = false;
  RequestRedraw();
}

void ShowPrompt(std::string text) {
  // The cut takes the end, where a number prompt has its digits and cursor: with ten digits, 116
  // characters are left for the prompt itself.
  if (text.size() > kPromptLimit) text.resize(kPromptLimit);
  ShowMessage(text, kUntilReplaced, kCentredMessage);
}

bool YesNoHandler(uint32_t vk, uint32_t) {
  if (vk != VK_ESCAPE && vk != 'N' && vk != 'Y') return false;
  // Replaced before the action runs, so that a message the action shows is not wiped.
  ShowMessage("", kUntilReplaced, 0);
  YesAction action = g_messages.yesAction;
  // The action may open a prompt of its own, so the capture goes first.
  g_messages.keyCapture = nullptr;
  g_messages.yesAction = nullptr;
  if (vk == 'Y' && action) action();
  return true;
}

void ShowNumberPrompt() {
  ShowPrompt(std::string(g_messages.numberPrompt) + g_messages.digits +
             kCursorChar);
}

bool NumberHandler(uint32_t vk, uint32_t) {
  auto& m = g_messages;
  if (vk == VK_BACK) {
    if (!m.digits.empty()) m.digits.pop_back();
    ShowNumberPrompt();
    return true;
  }
  if (vk == VK_RETURN) {
    if (m.digits.empty()) {
      ShowNumberPrompt();
      return true;
    }
    uint32_t value = 0;
    uint32_t power = 1;
    // Summed from the last digit: "205" gives 5 + 0 + 200.
    for (size_t i = m.digits.size(); i-- > 0;) {
      value += static_cast<uint32_t>(m.digits[i] - '0') * power;
      power *= 10;
    }
    m.digits.clear();
    // The input state is cleared before the call, so the action may ask for another number; it
    // must then answer false, or the new prompt's text is replaced below.
    NumberAction action = m.numberAction;
    m.keyCapture = nullptr;
    m.numberAction = nullptr;
    // An action that showed a message of its own answers false to keep it.
    const bool clearPrompt = action ? action(static_cast<int>(value)) : true;
    if (clearPrompt) ShowMessage("", kUntilReplaced, 0);
    return true;
  }
  if (vk == VK_ESCAPE) {
    m.keyCapture = nullptr;
    m.numberAction = nullptr;
    m.digits.clear();
    ShowMessage("", kUntilReplaced, 0);
    return true;
  }
  if (vk >= '0' && vk <= '9') {
    if (static_cast<int>(m.digits.size()) < m.maxDigits)
      m.digits += static_cast<char>(vk);
    ShowNumberPrompt();
    return true;
  }
  return false;
}

}  // namespace

MessageState& Messages() { return g_messages; }
void ResetMessageState() { g_messages = MessageState{}; }

bool InitStatusMessage() {
  // Room for the longest text is taken now, so that ShowMessage can fill it without allocating.
  if (!TryAllocate([] { g_messages.text.reserve(kMessageLimit + 1); })) {
    ReportInitError("Out of memory");
    return false;
  }
  return true;
}

void ShowMessage(const std::string& text, uint32_t durationMs, int placement) {
  auto& m = g_messages;
  // An earlier message's timer would otherwise hide this one too soon.
  if (m.timerRunning) KillAppTimer(kMessageTimer);
  m.text.assign(text, 0, std::min(text.size(), kMessageLimit));
  m.visible = true;
  m.placement = placement;
  if (durationMs > 0) {
    SetAppTimer(kMessageTimer, durationMs, MessageTimerProc);
    m.timerRunning = true;
  }
}

void AskYesNo(const char* question, YesAction action) {
  g_messages.yesAction = action;
  g_messages.keyCapture = YesNoHandler;
  ShowPrompt(Format("%s? (y/n)", question));
  Shell().appFlags &= ~AF_HELP;
}

void AskNumber(const char* prompt, uint8_t maxDigits, NumberAction action) {
  auto& m = g_messages;
  // Only the pointer is kept, and the prompt is rebuilt from it as digits change, so the text must
  // outlive the prompt.
  m.numberPrompt = prompt;
  m.maxDigits = maxDigits >= 10 ? 10 : maxDigits;
  m.numberAction = action;
  m.keyCapture = NumberHandler;
  m.digits.clear();
  ShowPrompt(std::string(prompt) + kCursorChar);
  Shell().appFlags &= ~AF_HELP;
}

KeyCaptureProc SetKeyCapture(KeyCaptureProc handler) {
  KeyCaptureProc previous = g_messages.keyCapture;
  g_messages.keyCapture = handler;
  return previous;
}

bool HandleExitKey(uint32_t vk) {
  switch (vk) {
    case VK_ESCAPE:
      if (Shell().appFlags & AF_UNSAVED)
        ShowMessage("Save changes? (Y/N)", kUntilReplaced, kCentredMessage);
      else
        PostAppMessage(WM_DESTROY, 0, 0);
      return true;
    case 'N':
      PostAppMessage(WM_DESTROY, 0, 0);
      return true;
    case 'Y':
      // When saving fails nothing is posted, so the program runs on.
      if (!SaveAllChanges()) return true;
      PostAppMessage(WM_DESTROY, 0, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace vokra
