// Game files: case-insensitive names, the file flags, the safe commit of a
// set of files, and the start-up error text.
#include <gtest/gtest.h>

#include "base/files.h"
#include "core/commit_files.h"
#include "core/errors.h"
#include "core/shell.h"
#include "flaky_file.h"
#include "formats/bmp_decode.h"
#include "game_fixture.h"

namespace vokra {
namespace {

#ifndef _WIN32
using testing::Fault;
using testing::FlakyFile;
using testing::WithFault;
#endif
using testing::GameDir;
using testing::ReadFile;
using testing::WriteFile;
namespace fs = std::filesystem;

// The vector takes the characters without a terminator, so Bytes("abc") equals a file of three
// bytes.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// The commit flushes through the back end, as the running program does.
class SafeCommit : public ::testing::Test {
 protected:
  // The fixture owns platform_ and lends out a pointer. Members are constructed before SetUp runs,
  // so the pointer is good for the whole test body.
  void SetUp() override { Shell().platform = &platform_; }
  // Cleared before the fixture destroys platform_, so the shared shell state is not left pointing
  // at a dead object.
  void TearDown() override { Shell().platform = nullptr; }

 private:
  platform::HeadlessPlatform platform_{platform::HeadlessOptions{}};
};

TEST(GameFiles, NamesMatchIgnoringCaseAndCreateTakesTheExistingName) {
  GameDir dir;
  WriteFile("Pitch1.Dat", Bytes("abc"));
  GameFile f = OpenGameFile("PITCH1.DAT", GF_READ);
  ASSERT_TRUE(f.Valid());
  uint64_t size = 0;
  EXPECT_TRUE(f.Size(size));
  EXPECT_EQ(size, 3u);
  f.Close();
  GameFile c = CreateGameFile("pitch1.dat", GF_WRITE);  // truncates it
  ASSERT_TRUE(c.Valid());
  ASSERT_TRUE(c.Write(Bytes("xy")));
  c.Close();
  EXPECT_EQ(ReadFile("Pitch1.Dat"), Bytes("xy"));
  EXPECT_FALSE(fs::exists("pitch1.dat") &&
               !fs::equivalent("pitch1.dat", "Pitch1.Dat"));
  // Missing: open fails, open-always creates it empty.
  EXPECT_FALSE(OpenGameFile("errlog.txt", GF_WRITE).Valid());
  EXPECT_TRUE(OpenGameFile("errlog.txt", GF_WRITE | GF_OPEN_ALWAYS).Valid());
  EXPECT_EQ(fs::file_size("errlog.txt"), 0u);
}

TEST(GameFiles, PatternsMatchIgnoringCase) {
  EXPECT_TRUE(MatchNoCase("*.256", "STAD.256"));
  EXPECT_TRUE(MatchNoCase("spr????.bmp", "SPR0007.BMP"));
  EXPECT_FALSE(MatchNoCase("spr????.bmp", "spr007.bmp"));
  EXPECT_TRUE(MatchNoCase("*.hil", "a.b.HIL"));
  EXPECT_FALSE(MatchNoCase("*.hil", "x.hilx"));
}

#ifndef _WIN32  // a stream with faults of its own needs fopencookie
// A fault where the length is taken (any of its seeks), or where the bytes
// are read (an error, or the file ending before the length it gave), is a
// failure: never a length of 0, a position left at the end where the next
// read finds nothing, or a shorter file.
TEST(GameFiles, EveryFaultOfALengthOrAReadIsAFailure) {
  const std::vector<uint8_t> bytes = Bytes("twelve bytes");
  const size_t n = bytes.size();
  for (const Fault& c : {Fault{"the position", n, false, SEEK_CUR},
                         Fault{"the end", n, false, SEEK_END},
                         Fault{"back to the position", n, false, SEEK_SET},
                         Fault{"a read error", n / 2, true, -1},
                         Fault{"the file ends early", n / 2, false, -1}}) {
    SCOPED_TRACE(c.what);
    FlakyFile flaky = WithFault(bytes, c);
    GameFile f = flaky.Open();
    // As the loaders read: the length, then that many bytes.
    uint64_t size = 0;
    if (!f.Size(size)) continue;
    std::vector<uint8_t> read(size);
    EXPECT_FALSE(f.Read(read)) << "read " << size << " of " << n << " bytes";
  }
  FlakyFile sound{bytes, n, n};
  GameFile f = sound.Open();
  uint64_t size = 0;
  ASSERT_TRUE(f.Size(size));
  EXPECT_EQ(size, n);
  std::vector<uint8_t> read(n);
  EXPECT_TRUE(f.Read(read));  // from where it was
  EXPECT_EQ(read, bytes);
}

// The whole-file reader of bitmaps refuses each of those with its reason,
// and hands on no bytes.
TEST(GameFiles, ABitmapIsReadWholeOrRefused) {
  const std::vector<uint8_t> bytes = Bytes("BM and the rest of a bitmap");
  const size_t n = bytes.size();
  for (const Fault& c : {Fault{"the length", n, false, SEEK_END},
                         Fault{"a read error", n / 2, true, -1},
                         Fault{"the file ends early", n / 2, false, -1}}) {
    SCOPED_TRACE(c.what);
    FlakyFile flaky = WithFault(bytes, c);
    GameFile f = flaky.Open();
    std::vector<uint8_t> whole = {1, 2, 3};
    std::string reason;
    EXPECT_FALSE(ReadWholeBitmap(f, whole, reason));
    EXPECT_EQ(reason, "the file could not be read");
    EXPECT_EQ(whole, (std::vector<uint8_t>{1, 2, 3}));
  }
  FlakyFile sound{bytes, n, n};
  GameFile f = sound.Open();
  std::vector<uint8_t> whole;
  std::string reason;
  ASSERT_TRUE(ReadWholeBitmap(f, whole, reason)) << reason;
  EXPECT_EQ(whole, bytes);
}
#endif

TEST_F(SafeCommit, WritesAllOrNothing) {
  GameDir dir;
  WriteFile("A.DAT", Bytes("old a"));
  WriteFile("B.DAT", Bytes("old b that is long"));
  WriteFile("C.DAT", Bytes("old c"));
  // The read-only file comes last in the set, so the commit fails on an entry that follows two
  // writable ones, and the checks below show that neither of those changed.
  fs::permissions("C.DAT", fs::perms::owner_read | fs::perms::group_read,
                  fs::perm_options::replace);
  const auto a = Bytes("new a"), b = Bytes("short"), c = Bytes("new c");
  std::vector<PendingWrite> writes = {{"a.dat", a}, {"B.DAT", b}, {"C.DAT", c}};
  std::string failed;
  EXPECT_FALSE(CommitFiles(writes, failed));
  EXPECT_EQ(failed, "C.DAT");
  EXPECT_EQ(ReadFile("A.DAT"), Bytes("old a"));
  EXPECT_EQ(ReadFile("B.DAT"), Bytes("old b that is long"));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(".")) (void)e, ++entries;
  EXPECT_EQ(entries, 3);  // no temporary file left

  // Without the read-only entry the same set goes through. B.DAT shrinks from 18 bytes to 5.
  writes.pop_back();
  ASSERT_TRUE(CommitFiles(writes, failed));
  EXPECT_EQ(ReadFile("A.DAT"), a);  // the existing name is kept
  EXPECT_FALSE(fs::exists("a.dat") && !fs::equivalent("a.dat", "A.DAT"));
  EXPECT_EQ(ReadFile("B.DAT"), b);  // a shorter file ends where its data ends
}

TEST_F(SafeCommit, KeepsPermissionsAndRefusesADirectory) {
  GameDir dir;
  WriteFile("A.DAT", Bytes("old"));
  // A umask of 022 gives new files 0644. This mode is 0604, so finding it after the commit shows
  // that it was carried over.
  fs::permissions(
      "A.DAT",
      fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read,
      fs::perm_options::replace);
  const auto a = Bytes("new");
  std::string failed;
  ASSERT_TRUE(CommitFiles(std::vector<PendingWrite>{{"A.DAT", a}}, failed));
#ifdef _WIN32
  // Windows keeps only whether a file may be written.
  EXPECT_NE(fs::status("A.DAT").permissions() & fs::perms::owner_write,
            fs::perms::none);
#else
  EXPECT_EQ(fs::status("A.DAT").permissions(), fs::perms::owner_read |
                                                   fs::perms::owner_write |
                                                   fs::perms::others_read);
#endif
  fs::create_directory("D.DAT");
  EXPECT_FALSE(CommitFiles(
      std::vector<PendingWrite>{{"A.DAT", a}, {"D.DAT", a}}, failed));
  EXPECT_EQ(failed, "D.DAT");
}

TEST(InitErrorText, OneReasonALineAndTheWholeTextWithin1024Bytes) {
  // Reasons pile up in state shared by the whole program, so each part of the test starts from a
  // reset.
  ResetInitErrorText();
  ReportInitError("stad.256 missing!");
  ReportInitError("fill.256 missing!");
  EXPECT_EQ(InitErrorText(),
            "Can't init!\n\nReason:\nstad.256 missing!\nReason:\nfill.256 "
            "missing!\n");
  ResetInitErrorText();
  ReportInitError(std::string(2000, 'x'));
  EXPECT_EQ(InitErrorText().size() + 1, 1024u);  // with the terminator
  EXPECT_EQ(InitErrorText().back(), '\n');
  ReportInitError("dropped");
  EXPECT_EQ(InitErrorText().size() + 1, 1024u);
  // Fewer than 9 bytes left: the reason goes in without its "Reason:" line.
  ResetInitErrorText();
  // The text becomes 13 + 8 + 995 + 1 = 1017 characters. Only 6 more fit before the terminator:
  // too few for the 8 of "Reason:\n", enough for the 4 of "abc\n".
  ReportInitError(std::string(1022 - 13 - 8 - 1 - 5, 'y'));
  const size_t before = InitErrorText().size();
  ReportInitError("abc");
  EXPECT_EQ(InitErrorText().substr(before), "abc\n");
}

}  // namespace
}  // namespace vokra
