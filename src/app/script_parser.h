// The language of vokra-script: one command a line, '#' starts a comment.
// Parsing is separate from running, so that a script file is checked whole
// before anything runs.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "platform/headless/input_synth.h"

namespace vokra::script {

enum class Verb {
  kNone,  // an empty or comment line
  kKey,
  kDown,
  kUp,
  kRepeat,
  kWait,
  kShot,
  kClose,
  kActivate,
  kDeactivate,
  kMinimize,
  kRestore,
  kWindow,
  kMouse,
  kCrash,
  kCopy,
};

struct Command {
  Verb verb = Verb::kNone;
  std::vector<std::string> args;  // the words after the verb
  platform::KeyChord chord;       // key, down, up, repeat
  int64_t number = 0;             // repeat's count, wait's milliseconds
  bool halves = false;            // copy: in two writes, 100 ms apart
  platform::MouseAction mouse = platform::MouseAction::kDown;
  int x = 0, y = 0;  // mouse
  int line = 0;
};

// One script line as a command; false with the message when it is wrong.
bool ParseLine(const std::string& raw, int lineNumber, Command& command,
               std::string& error);

enum class ReadResult { kCommand, kEnd, kError };

// The next line of a script: parsed into command (lineNumber counts the
// lines read), kEnd at the end of the input, kError with the message when
// the line is wrong.
ReadResult ReadCommand(std::istream& in, int& lineNumber, Command& command,
                       std::string& error);

}  // namespace vokra::script
