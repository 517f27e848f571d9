#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/shown_text.h"
#include "base/strings.h"

namespace vokra {
namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareNoCase, FoldsOnlyLatinLettersAndComparesSignedBytes) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABD", -1},
      {"ABC", "abc", 0},
      {"AB", "ABC", -1},
      {"ABC", "AB", 1},
      {"", "", 0},
      {"", "A", -1},
      {"pitch1.BMP", "PITCH1.bmp", 0},
      // '_' (0x5F) lies between the capitals and the small letters: it must
      // sort after 'a' because 'a' is compared as 'A'.
      {"_", "a", 1},
      {"[", "z", 1},
      // Bytes from 0x80 up are negative, so they sort before ASCII, and they
      // are never folded.
      {"\xE9", "A", -1},
      {"A", "\xE9", 1},
      {"\xE0", "\xC0", 1},
      {"\xFA", "\xDA", 1},
  };
  // Only the sign is compared here; the next test fixes the exact difference.
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareNoCase(c.a, c.b)), c.sign)
        << '"' << c.a << "\" vs \"" << c.b << '"';
  }
}

TEST(CompareNoCase, ReturnsTheDifferenceOfTheFirstDifferingBytes) {
  EXPECT_EQ(CompareNoCase("abc", "ABD"), 'C' - 'D');
  // The shorter string supplies its terminator, so the result is 0 - 'C' = -67.
  EXPECT_EQ(CompareNoCase("AB", "ABC"), -'C');
  // The result, -193, does not fit a signed byte, so the subtraction has to be done in int.
  EXPECT_EQ(CompareNoCase("\x80", "A"), -128 - 'A');
}

TEST(SortNamesNoCase, SortsAscendingIgnoringCase) {
  std::vector<std::string> names = {"b.hil", "A.hil", "c.HIL"};
  SortNamesNoCase(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A.hil", "b.hil", "c.HIL"}));

  // The accented names come first because their bytes are negative, and '_' (0x5F) comes last,
  // after 'Z' (0x5A). The two spellings of alpha compare equal and keep their order.
  std::vector<std::string> longer = {"zeta.rpl", "Alpha.rpl", "\xE9t\xE9.rpl",
                                     "beta.rpl", "ALPHA.RPL", "_x.rpl"};
  SortNamesNoCase(longer);
  EXPECT_EQ(longer,
            (std::vector<std::string>{"\xE9t\xE9.rpl", "Alpha.rpl", "ALPHA.RPL",
                                      "beta.rpl", "zeta.rpl", "_x.rpl"}));
}

TEST(SortNamesNoCase, EqualNamesKeepTheirOrder) {
  // The input mixes the cases so that an unstable sort can show: b, B, b must come out in just
  // that order after A, a.
  std::vector<std::string> names = {"b", "A", "B", "a", "b"};
  SortNamesNoCase(names);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "B", "b"}));

  std::vector<std::string> empty;
  SortNamesNoCase(empty);
  EXPECT_TRUE(empty.empty());
  std::vector<std::string> one = {"x"};
  SortNamesNoCase(one);
  EXPECT_EQ(one, std::vector<std::string>{"x"});
}

TEST(BoundedCopy, StopsAtTheLimitWithoutTerminator) {
  char dest[16];
  std::memset(dest, '#', sizeof dest);
  BoundedCopy(dest, "PITCH12.BMP", 8);
  // The length is given explicitly because the copy filled all 8 bytes and left no terminator to
  // stop at.
  EXPECT_EQ(std::string(dest, 8), "PITCH12.");
  EXPECT_EQ(dest[8], '#');
}

TEST(BoundedCopy, CopiesTheTerminatorAndNothingAfterIt) {
  char dest[16];
  std::memset(dest, '#', sizeof dest);
  BoundedCopy(dest, "ABC", 12);
  EXPECT_STREQ(dest, "ABC");
  // The terminator went to index 3, and the rest of the limit of 12 is not padded with zeros as
  // strncpy would do.
  EXPECT_EQ(dest[4], '#');

  // A limit of exactly length + 1 still fits the terminator.
  std::memset(dest, '#', sizeof dest);
  BoundedCopy(dest, "ABC", 4);
  EXPECT_STREQ(dest, "ABC");

  std::memset(dest, '#', sizeof dest);
  BoundedCopy(dest, "ABC", 0);
  EXPECT_EQ(dest[0], '#');
}

TEST(ParseDecimal, ReadsLeadingDigitsOnly) {
  // A sign, a space or a letter in front gives 0, since no digit leads. Large values wrap modulo
  // 2^32: 4294967306 is 2^32 + 10 and gives 10.
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"0042.bmp", 42},  {"spr0042.bmp", 0}, {"", 0},
      {"7", 7},          {"12 34", 12},      {"-5", 0},
      {"+5", 0},         {" 5", 0},          {"4294967295", 4294967295u},
      {"4294967296", 0}, {"4294967306", 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseDecimal(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(IntSqrt, GivesTheLargestRootNotAboveN) {
  // The cases sit on both sides of perfect squares: 440 * 440 = 193600 gives 440, and one less
  // gives 439.
  const struct {
    uint32_t n;
    uint32_t root;
  } cases[] = {{0, 0},
               {1, 1},
               {3, 1},
               {4, 2},
               {3 * 255 * 255, 441},
               {193600, 440},
               {193599, 439},
               {4294836224u, 65534},
               {4294836225u, 65535},
               {4294967295u, 65535}};
  for (const auto& c : cases) EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;

  // The whole range the callers use: three squared 8-bit components.
  for (uint32_t n = 0; n <= 3 * 255 * 255; ++n) {
    // Held in 64 bits so that a root that is far too large cannot wrap when squared and pass the
    // checks.
    const uint64_t k = IntSqrt(n);
    ASSERT_LE(k * k, n);
    ASSERT_GT((k + 1) * (k + 1), n);
  }
}

// What a package's texts may hold that a terminal or a message box would
// act on rather than show: each is written as an escape, in a name and in a
// description alike, except a description's own new lines.
TEST(ShownText, EveryCharacterThatActsIsEscaped) {
  const struct {
    const char* text;
    const char* line;        // shown as one line
    const char* paragraphs;  // shown with its new lines
  } cases[] = {
      {"Red Kits 1.2", "Red Kits 1.2", "Red Kits 1.2"},
      {"\xc3\xa9quipe \xe6\x97\xa5\xe6\x9c\xac",
       "\xc3\xa9quipe \xe6\x97\xa5\xe6\x9c\xac",
       "\xc3\xa9quipe \xe6\x97\xa5\xe6\x9c\xac"},
      {"C:\\Games\\x", "C:\\Games\\x", "C:\\Games\\x"},
      {"two\nlines", "two\\nlines", "two\nlines"},
      {"dos\r\nlines", "dos\\r\\nlines", "dos\nlines"},
      {"over\rwritten", "over\\rwritten", "over\\rwritten"},
      {"tab\there", "tab\\there", "tab\\there"},
      {"\x1b[2Jclear", "\\x1B[2Jclear", "\\x1B[2Jclear"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07", "\\x1B]0;title\\x07"},
      {"hide\x1b[8m", "hide\\x1B[8m", "hide\\x1B[8m"},
      {"back\bspace\x7f", "back\\x08space\\x7F", "back\\x08space\\x7F"},
      {"c1 \xc2\x9b"
       "2J",
       "c1 \\u009B2J", "c1 \\u009B2J"},
      {"raw \x9b"
       "2J",
       "raw \\x9B2J", "raw \\x9B2J"},
      {"evil\xe2\x80\xae"
       "dom",
       "evil\\u202Edom", "evil\\u202Edom"},
      {"iso\xe2\x81\xa6x\xe2\x81\xa9", "iso\\u2066x\\u2069",
       "iso\\u2066x\\u2069"},
      {"mark\xe2\x80\x8f", "mark\\u200F", "mark\\u200F"},
      {"sep\xe2\x80\xa8line", "sep\\u2028line", "sep\\u2028line"},
      {"cut \xe2\x80", "cut \\xE2\\x80", "cut \\xE2\\x80"},
      {"long \xc0\xae", "long \\xC0\\xAE", "long \\xC0\\xAE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShownText(c.text, false), c.line);
    EXPECT_EQ(ShownText(c.text, true), c.paragraphs);
  }
  EXPECT_EQ(ShownText(std::string("a\0b", 3), false), "a\\x00b");
}

// Each case: the bytes, whether they are well-formed UTF-8, and the form
// JSON is given for them as a name.
TEST(Utf8, TellsWellFormedTextAndEncodesTheRest) {
  const struct {
    std::string text;
    bool utf8;
    std::string encoded;
  } cases[] = {
      {"", true, ""},
      {"kit.png", true, "kit.png"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", true, "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"100%", true, "100%25"},
      {"\xFF.png", false, "%FF.png"},
      {"caf\xE9", false, "caf%E9"},
      {"caf\xE9%", false, "caf%E9%25"},
      {"\xC0\xAF", false, "%C0%AF"},                // overlong '/'
      {"\xE0\x80\xAF", false, "%E0%80%AF"},         // overlong, three bytes
      {"\xED\xA0\x80", false, "%ED%A0%80"},         // a surrogate
      {"\xF4\x90\x80\x80", false, "%F4%90%80%80"},  // past U+10FFFF
      {"\xC3", false, "%C3"},                       // cut short at the end
      {"\xE2\x82", false, "%E2%82"},
      {"a\x80z", false, "a%80z"},  // a lone continuation
      {std::string("a\0b", 3), true, std::string("a\0b", 3)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUtf8(c.text), c.utf8) << c.encoded;
    EXPECT_EQ(PercentEncodeNonUtf8(c.text), c.encoded);
    EXPECT_TRUE(IsUtf8(PercentEncodeNonUtf8(c.text))) << c.encoded;
  }
}

}  // namespace
}  // namespace vokra
