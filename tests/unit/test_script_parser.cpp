// The vokra-script language: what each line means, and the exact message of
// each mistake, which the script runner prints with the line's number.
#include <gtest/gtest.h>

#include <sstream>

#include "app/script_parser.h"
#include "base/win_codes.h"

namespace vokra::script {
namespace {

using namespace win;
using platform::KeyChord;
using platform::MouseAction;

// ParseLine must accept the line; its error text goes into the failure output. The checks are
// EXPECT because gtest's ASSERT macros need a function returning void, so after a failure the
// caller still gets a Command and its own checks run too.
Command Parsed(const std::string& line) {
  Command c;
  std::string error;
  EXPECT_TRUE(ParseLine(line, 7, c, error)) << line << ": " << error;
  // ParseLine is handed the line number by its caller, so the 7 passed in has to come back in the
  // command.
  EXPECT_EQ(c.line, 7);
  return c;
}

// Such a line parses successfully as Verb::kNone instead of failing. The two comment rows hold
// valid commands behind the #, which must not take effect.
TEST(ScriptParser, EmptyAndCommentLinesAreNoCommand) {
  for (const char* line : {"", "   \t ", "# key F5", "   # shot x.bmp"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Parsed(line).verb, Verb::kNone);
  }
}

TEST(ScriptParser, KeyCommandsTakeAChord) {
  struct Case {
    const char* line;
    Verb verb;
    KeyChord chord;
    int64_t number;
  };
  // Surrounding blanks and a trailing comment are dropped, and a modifier may be written ctrl or
  // Shift. A verb without a count leaves number at 0, which is also a valid repeat count.
  const Case cases[] = {
      {"key F5", Verb::kKey, {VK_F5, {}}, 0},
      {"  key   ctrl+E  # export", Verb::kKey, {'E', {VK_CONTROL}}, 0},
      {"down Shift+Right", Verb::kDown, {VK_RIGHT, {VK_SHIFT}}, 0},
      {"up Alt+Enter", Verb::kUp, {VK_RETURN, {VK_MENU}}, 0},
      {"repeat Left 0", Verb::kRepeat, {VK_LEFT, {}}, 0},
      {"repeat Left 2147483647", Verb::kRepeat, {VK_LEFT, {}}, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Command cmd = Parsed(c.line);
    EXPECT_EQ(cmd.verb, c.verb);
    EXPECT_EQ(cmd.chord, c.chord);
    EXPECT_EQ(cmd.number, c.number);
  }
}

TEST(ScriptParser, WaitTakesAnyThirtyTwoBitTime) {
  EXPECT_EQ(Parsed("wait 0").number, 0);
  // This is 2^32 - 1, the largest time accepted. It does not fit a signed 32-bit integer, so
  // number has to be a wider type.
  EXPECT_EQ(Parsed("wait 4294967295").number, 4294967295);
}

// Both ends of the signed 16-bit range appear in one row, -32768 for x and 32767 for y, so swapped
// coordinates would show as well.
TEST(ScriptParser, MouseTakesAnActionAndSixteenBitCoordinates) {
  struct Case {
    const char* line;
    MouseAction action;
    int x, y;
  };
  const Case cases[] = {
      {"mouse down 1 2", MouseAction::kDown, 1, 2},
      {"mouse move -32768 32767", MouseAction::kMove, -32768, 32767},
      {"mouse up 0 0", MouseAction::kUp, 0, 0},
      {"mouse right 5 6", MouseAction::kRight, 5, 6},
      {"mouse ctrl-dblclick 7 8", MouseAction::kCtrlDoubleClick, 7, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Command cmd = Parsed(c.line);
    EXPECT_EQ(cmd.verb, Verb::kMouse);
    EXPECT_EQ(cmd.mouse, c.action);
    EXPECT_EQ(cmd.x, c.x);
    EXPECT_EQ(cmd.y, c.y);
  }
}

TEST(ScriptParser, TheOtherVerbsAndTheirWords) {
  struct Case {
    const char* line;
    Verb verb;
  };
  const Case cases[] = {
      {"shot out/frame.bmp", Verb::kShot}, {"close", Verb::kClose},
      {"activate", Verb::kActivate},       {"deactivate", Verb::kDeactivate},
      {"minimize", Verb::kMinimize},       {"restore", Verb::kRestore},
      {"window", Verb::kWindow},           {"crash", Verb::kCrash},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Parsed(c.line).verb, c.verb);
  }
  // The verb itself is not part of args; only the words after it are.
  EXPECT_EQ(Parsed("shot out/frame.bmp").args,
            std::vector<std::string>{"out/frame.bmp"});
}

TEST(ScriptParser, CopyTakesTwoPathsAndMayWriteInHalves) {
  const Command whole = Parsed("copy edited/spr0345.bmp spr0345.bmp");
  EXPECT_EQ(whole.verb, Verb::kCopy);
  // The outer parentheses keep the macro from taking the comma inside the braces as an argument
  // separator.
  EXPECT_EQ(whole.args,
            (std::vector<std::string>{"edited/spr0345.bmp", "spr0345.bmp"}));
  EXPECT_FALSE(whole.halves);
  const Command halves = Parsed("copy a.bmp b.bmp --halves");
  // The option ends up in the halves flag and not in args, so args holds the two paths with or
  // without it.
  EXPECT_EQ(halves.args, (std::vector<std::string>{"a.bmp", "b.bmp"}));
  EXPECT_TRUE(halves.halves);
}

// The number of arguments is checked before their content: four words after copy give the count
// message even though --halves is among them, while --half as the third word gets past the count
// and is refused by name. Numbers must be digits to the end, so 3x fails. 4294967296 is one past
// the limit, and the twenty nines exceed even 64 bits, so they must be refused and not wrap into
// range.
TEST(ScriptParser, MistakesAreNamedInWords) {
  struct Case {
    const char* line;
    const char* error;
  };
  const Case cases[] = {
      {"press F5", "unknown command 'press'"},
      {"Key F5", "unknown command 'Key'"},  // verbs are lower case
      {"key", "'key' takes 1 argument"},
      {"key F5 F6", "'key' takes 1 argument"},
      {"repeat Left", "'repeat' takes 2 arguments"},
      {"close now", "'close' takes 0 arguments"},
      {"mouse down 1", "'mouse' takes 3 arguments"},
      {"shot", "'shot' takes 1 argument"},
      {"copy a.bmp", "'copy' takes 2 or 3 arguments"},
      {"copy a.bmp b.bmp --halves c", "'copy' takes 2 or 3 arguments"},
      {"copy a.bmp b.bmp --half", "unknown copy option '--half' (--halves)"},
      {"key F13", "unknown key name 'F13'"},
      {"down E+Ctrl", "unknown key name 'E+Ctrl'"},
      {"repeat Nokey 3", "unknown key name 'Nokey'"},
      {"repeat Space 99999999999",
       "bad repeat count '99999999999' (0 to 2147483647)"},
      {"repeat Space -1", "bad repeat count '-1' (0 to 2147483647)"},
      {"repeat Space 3x", "bad repeat count '3x' (0 to 2147483647)"},
      {"wait 4294967296", "bad time '4294967296' (0 to 4294967295 ms)"},
      {"wait 99999999999999999999",
       "bad time '99999999999999999999' (0 to 4294967295 ms)"},
      {"wait -5", "bad time '-5' (0 to 4294967295 ms)"},
      {"mouse click 1 2", "unknown mouse action 'click'"},
      {"mouse down 40000 10", "bad mouse position (-32768 to 32767)"},
      {"mouse down 10 -32769", "bad mouse position (-32768 to 32767)"},
      {"mouse down 1.5 2", "bad mouse position (-32768 to 32767)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh command and error for each row, so that text left by one mistake cannot satisfy the
    // next.
    Command cmd;
    std::string error;
    EXPECT_FALSE(ParseLine(c.line, 1, cmd, error));
    EXPECT_EQ(error, c.error);
  }
}

// The input has six lines, with the mistake on the fifth. The caller owns the line counter and
// passes the same variable to each call, which advances it.
TEST(ScriptParser, ReadCommandCountsLinesUpToTheFirstMistake) {
  std::istringstream in("key F5\n\n# nothing\nwait 10\nbogus\nkey F6\n");
  int line = 0;
  Command c;
  std::string error;
  std::vector<Verb> verbs;
  ReadResult r;
  // Blank and comment lines also return kCommand, so the loop passes over them and stops at a
  // mistake or the end; the check after it tells which.
  while ((r = ReadCommand(in, line, c, error)) == ReadResult::kCommand) {
    EXPECT_EQ(c.line, line);
    verbs.push_back(c.verb);
  }
  EXPECT_EQ(r, ReadResult::kError);
  EXPECT_EQ(line, 5);
  EXPECT_EQ(error, "unknown command 'bogus'");
  // One entry for each of the four lines before the mistake, with kNone for the empty line and the
  // comment.
  EXPECT_EQ(verbs, (std::vector<Verb>{Verb::kKey, Verb::kNone, Verb::kNone,
                                      Verb::kWait}));
  // The rest reads on; at the end there is nothing more.
  EXPECT_EQ(ReadCommand(in, line, c, error), ReadResult::kCommand);
  EXPECT_EQ(c.verb, Verb::kKey);
  EXPECT_EQ(ReadCommand(in, line, c, error), ReadResult::kEnd);
  // Reaching the end does not advance the counter, and the final newline does not count as a
  // seventh line.
  EXPECT_EQ(line, 6);
}

}  // namespace
}  // namespace vokra::script
