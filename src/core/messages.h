// The status message, the yes/no question and number prompt that take over
// the keyboard until answered, the key-capture slot, and the exit question.
#pragma once

#include <cstdint>
#include <string>

#include "core/game_text.h"

namespace vokra {

// True when the key was taken and the frame is to be drawn again.
using KeyCaptureProc = bool (*)(uint32_t vk, uint32_t keyData);
using YesAction = void (*)();
// False when the number was refused with a message of the action's own,
// which then stays instead of the prompt's being cleared.
using NumberAction = bool (*)(int value);

struct MessageState {
  std::string text;  // at most 2047 characters
  bool visible = false;
  int placement = 0;
  bool timerRunning = false;
  KeyCaptureProc keyCapture = nullptr;
  YesAction yesAction = nullptr;
  const char* numberPrompt = "";
  int maxDigits = 0;
  std::string digits;
  NumberAction numberAction = nullptr;
};

// How long an ordinary status message shows, and where most of them do.
inline constexpr uint32_t kMessageMs = 1000;
inline constexpr int kCentredMessage = TEXT_HCENTRE | TEXT_VCENTRE;
// A message that shows until the next one replaces it.
inline constexpr uint32_t kUntilReplaced = 0;

MessageState& Messages();
void ResetMessageState();

// The start-up step that prepares the message text.
bool InitStatusMessage();
void ShowMessage(const std::string& text, uint32_t durationMs, int placement);
void AskYesNo(const char* question, YesAction action);
void AskNumber(const char* prompt, uint8_t maxDigits, NumberAction action);
KeyCaptureProc SetKeyCapture(KeyCaptureProc handler);
bool HandleExitKey(uint32_t vk);
// The Y answer of the exit question: writes every changed file. False when a
// write failed (its message is shown and nothing was replaced).
bool SaveAllChanges();

}  // namespace vokra
