/*
 * Turns script text into Command values without running anything. ReadCommand takes a line from
 * the stream and counts it, ParseLine strips the comment, splits the words and finds the verb in
 * kVerbs, and the verb's own parse function checks the words and fills the typed fields. The word
 * count is checked before that function is called, which is why the parse functions index args
 * without looking at its size.
 */
#include "app/script_parser.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string_view>

namespace vokra::script {

namespace {

using platform::MouseAction;

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// A decimal number that fits low..high, the range of the type it is used
// as; anything else (too large for any type included) is a script error.
bool ParseNumber(const std::string& text, int64_t& value, int64_t low,
                 int64_t high) {
  // strtoll reads an empty text as 0 with end at the terminator, which the checks below would
  // accept.
  if (text.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  const long long parsed = std::strtoll(text.c_str(), &end, 10);
  // A character left over, as in "12ms", refuses the whole word.
  if (*end != '\0' || errno == ERANGE) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

bool ParseChord(Command& c, std::string& error) {
  const auto chord = platform::ParseKeyChord(c.args[0]);
  if (!chord) {
    error = "unknown key name '" + c.args[0] + "'";
    return false;
  }
  c.chord = *chord;
  return true;
}

// The chord comes from the first word and the count from the second; a count of 0 is accepted.
bool ParseRepeat(Command& c, std::string& error) {
  if (!ParseChord(c, error)) return false;
  if (!ParseNumber(c.args[1], c.number, 0, INT32_MAX)) {
    error = "bad repeat count '" + c.args[1] + "' (0 to 2147483647)";
    return false;
  }
  return true;
}

bool ParseWait(Command& c, std::string& error) {
  // The tick count the clock keeps is 32-bit milliseconds.
  if (!ParseNumber(c.args[0], c.number, 0, UINT32_MAX)) {
    error = "bad time '" + c.args[0] + "' (0 to 4294967295 ms)";
    return false;
  }
  return true;
}

struct MouseName {
  std::string_view name;
  MouseAction action;
};
constexpr MouseName kMouseActions[] = {
    {"down", MouseAction::kDown},
    {"move", MouseAction::kMove},
    {"up", MouseAction::kUp},
    {"right", MouseAction::kRight},
    {"ctrl-dblclick", MouseAction::kCtrlDoubleClick},
};

bool ParseMouse(Command& c, std::string& error) {
  const MouseName* found = nullptr;
  for (const MouseName& m : kMouseActions)
    if (m.name == c.args[0]) found = &m;
  if (!found) {
    error = "unknown mouse action '" + c.args[0] + "'";
    return false;
  }
  c.mouse = found->action;
  // Client coordinates travel as 16-bit halves of the message data.
  int64_t x = 0, y = 0;
  if (!ParseNumber(c.args[1], x, INT16_MIN, INT16_MAX) ||
      !ParseNumber(c.args[2], y, INT16_MIN, INT16_MAX)) {
    error = "bad mouse position (-32768 to 32767)";
    return false;
  }
  c.x = static_cast<int>(x);
  c.y = static_cast<int>(y);
  return true;
}

bool NoArguments(Command&, std::string&) { return true; }

// The option is taken off args once it is read, so that args holds just the source and the
// destination.
bool ParseCopy(Command& c, std::string& error) {
  if (c.args.size() == 3) {
    if (c.args[2] != "--halves") {
      error = "unknown copy option '" + c.args[2] + "' (--halves)";
      return false;
    }
    c.halves = true;
    c.args.pop_back();
  }
  return true;
}

// Every verb: its name, how many words follow it, and what they must be.
struct VerbRule {
  std::string_view name;
  Verb verb;
  size_t arguments;
  bool (*parse)(Command& command, std::string& error);
  // Left out of a table row it is 0, which makes the count exact; "copy" has 2 required and 1
  // optional, so 2 or 3 words pass.
  size_t optional = 0;  // words that may follow the required ones
};
constexpr VerbRule kVerbs[] = {
    {"key", Verb::kKey, 1, ParseChord},
    {"down", Verb::kDown, 1, ParseChord},
    {"up", Verb::kUp, 1, ParseChord},
    {"repeat", Verb::kRepeat, 2, ParseRepeat},
    {"wait", Verb::kWait, 1, ParseWait},
    {"shot", Verb::kShot, 1, NoArguments},
    {"close", Verb::kClose, 0, NoArguments},
    {"activate", Verb::kActivate, 0, NoArguments},
    {"deactivate", Verb::kDeactivate, 0, NoArguments},
    {"minimize", Verb::kMinimize, 0, NoArguments},
    {"restore", Verb::kRestore, 0, NoArguments},
    {"window", Verb::kWindow, 0, NoArguments},
    {"mouse", Verb::kMouse, 3, ParseMouse},
    {"crash", Verb::kCrash, 0, NoArguments},
    {"copy", Verb::kCopy, 2, ParseCopy, 1},
};

}  // namespace

bool ParseLine(const std::string& raw, int lineNumber, Command& command,
               std::string& error) {
  std::string line = raw;
  // There is no quoting: a '#' inside a file name also starts a comment, and a name cannot contain
  // a space.
  const size_t hash = line.find('#');
  if (hash != std::string::npos) line.resize(hash);
  const std::vector<std::string> w = Words(line);
  // Callers reuse one Command for the whole script, so the words and values of the line before
  // must go first.
  command = Command{};
  command.line = lineNumber;
  // A blank or comment line succeeds with the verb still kNone.
  if (w.empty()) return true;
  command.args.assign(w.begin() + 1, w.end());
  for (const VerbRule& rule : kVerbs) {
    if (rule.name != w[0]) continue;
    const size_t given = command.args.size();
    if (given < rule.arguments || given > rule.arguments + rule.optional) {
      const size_t most = rule.arguments + rule.optional;
      error = "'" + w[0] + "' takes " + std::to_string(rule.arguments) +
              (rule.optional ? " or " + std::to_string(most) : "") +
              " argument" + (most == 1 ? "" : "s");
      return false;
    }
    // The verb is set before its words are checked, so a refused command can look half filled; go
    // by the return value.
    command.verb = rule.verb;
    return rule.parse(command, error);
  }
  error = "unknown command '" + w[0] + "'";
  return false;
}

ReadResult ReadCommand(std::istream& in, int& lineNumber, Command& command,
                       std::string& error) {
  std::string line;
  // The end of the input leaves lineNumber and command as they were.
  if (!std::getline(in, line)) return ReadResult::kEnd;
  ++lineNumber;
  return ParseLine(line, lineNumber, command, error) ? ReadResult::kCommand
                                                     : ReadResult::kError;
}

}  // namespace vokra::script
