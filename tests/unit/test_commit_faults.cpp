// A save of sprites and pitches together with every step of its commit made
// to fail, or stopped there as if the process had died: the files are, as a
// set, all old or all new (so SPRITE.DAT always matches its data files),
// the user hears of a failure, and after the next start nothing of the
// commit is left.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/commit_files.h"
#include "core/messages.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "core/sprite_table.h"
#include "game_fixture.h"
#include "pitch_cursor.h"
#include "sprite_insert.h"

namespace vokra {
namespace {

using testing::GameDir;
using testing::Program;
using testing::ReadFile;
using Files = std::map<std::string, std::vector<uint8_t>>;
namespace fs = std::filesystem;

struct SimulatedDeath {};

// Counts the steps of a commit; the one numbered `at` fails, or the process
// "dies" there: a write leaves half its bytes, any other step is not taken.
class FaultyDisk : public CommitDisk {
 public:
  enum class Mode { Count, Fail, Die };
  FaultyDisk(Mode mode, int at) : mode_(mode), at_(at) {}
  int steps() const { return steps_; }

  bool WriteFile(const std::string& name,
                 std::span<const uint8_t> data) override {
    if (Due() && mode_ == Mode::Die) {
      CommitDisk::WriteFile(name, data.first(data.size() / 2));
      throw SimulatedDeath{};
    }
    return Allowed() && CommitDisk::WriteFile(name, data);
  }
  bool SyncFile(const std::string& name) override {
    return Take() && CommitDisk::SyncFile(name);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    return Take() && CommitDisk::Rename(from, to);
  }
  bool Link(const std::string& existing, const std::string& name) override {
    return Take() && CommitDisk::Link(existing, name);
  }
  bool Remove(const std::string& name) override {
    return Take() && CommitDisk::Remove(name);
  }
  bool SyncDirectory(const std::string& dir) override {
    return Take() && CommitDisk::SyncDirectory(dir);
  }

 private:
  // The next step: true when it is the one picked.
  bool Due() {
    due_ = ++steps_ == at_ && mode_ != Mode::Count;
    return due_;
  }
  bool Allowed() const { return !due_; }
  bool Take() {
    if (Due() && mode_ == Mode::Die) throw SimulatedDeath{};
    return Allowed();
  }

  Mode mode_;
  int at_;
  int steps_ = 0;
  bool due_ = false;
};

// Every file of the game directory.
Files ReadAll() {
  Files files;
  for (const auto& entry : fs::directory_iterator("."))
    if (!entry.is_directory())
      files[entry.path().filename().string()] = ReadFile(entry.path());
  return files;
}

// What a commit may leave only while it runs.
std::vector<std::string> Leftovers() {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.find(".saving-") != std::string::npos ||
        name.find(".backup-") != std::string::npos ||
        name.rfind(kCommitRecordName, 0) == 0)
      found.push_back(name);
  }
  return found;
}

// A changed sprite (CHARSET.DAT and SPRITE.DAT) and a changed pitch layout
// (pitch2.dat and pitch2.blk), saved with Esc and Y.
void EditAndSave(Program& program) {
  testing::InsertSpriteBitmap(program, 5, 5, 6, 1);
  fs::remove("spr0005.bmp");  // not one of the files the save writes
  testing::EditTileOf(program, 1, 38, 10);
  program.Key(win::VK_UP, {win::VK_CONTROL});
  program.Key(win::VK_ESCAPE);
  ASSERT_EQ(Messages().text, "Save changes? (Y/N)");
  program.Key('Y');
}

class CommitFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    // The old files, and the new ones a save without faults writes.
    GameDir dir;
    dir.WriteSprites();
    oldFiles_ = ReadAll();
    Program program;
    ASSERT_TRUE(program.Start());
    FaultyDisk counter(FaultyDisk::Mode::Count, 0);
    SetCommitDisk(&counter);
    EditAndSave(program);
    SetCommitDisk(nullptr);
    ASSERT_FALSE(program.running());
    steps_ = counter.steps();
    newFiles_ = ReadAll();
    ASSERT_NE(newFiles_["CHARSET.DAT"], oldFiles_["CHARSET.DAT"]);
    ASSERT_NE(newFiles_["SPRITE.DAT"], oldFiles_["SPRITE.DAT"]);
    ASSERT_NE(newFiles_["pitch2.dat"], oldFiles_["pitch2.dat"]);
    ASSERT_GT(steps_, 10);
  }
  void TearDown() override { SetCommitDisk(nullptr); }

  // "old", "new", or which files are neither.
  std::string State(const Files& files) const {
    if (files == oldFiles_) return "old";
    if (files == newFiles_) return "new";
    std::string mixed = "mixed:";
    for (const auto& [name, bytes] : files) {
      const auto o = oldFiles_.find(name);
      const auto n = newFiles_.find(name);
      if ((o == oldFiles_.end() || o->second != bytes) &&
          (n == newFiles_.end() || n->second != bytes))
        mixed += " " + name;
    }
    return mixed;
  }

  Files oldFiles_, newFiles_;
  int steps_ = 0;
};

TEST_F(CommitFaults, EveryFailedStepLeavesAllOldWithAMessageOrAllNew) {
  for (int k = 1; k <= steps_; ++k) {
    SCOPED_TRACE("failing step " + std::to_string(k));
    GameDir dir;
    dir.WriteSprites();
    {
      Program program;
      ASSERT_TRUE(program.Start());
      FaultyDisk disk(FaultyDisk::Mode::Fail, k);
      SetCommitDisk(&disk);
      EditAndSave(program);
      SetCommitDisk(nullptr);
      const Files now = ReadAll();
      // Backups or the record may wait for the next start; the game files
      // themselves never mix.
      Files games;
      for (const auto& [name, bytes] : now)
        if (name[0] != '.') games[name] = bytes;
      const std::string state = State(games);
      if (program.running()) {
        EXPECT_EQ(state, "old");
        EXPECT_EQ(Messages().text.rfind("Failed to save ", 0), 0u)
            << Messages().text;
      } else {
        EXPECT_EQ(state, "new");
      }
    }
    Program again;
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    const std::string state = State(ReadAll());
    EXPECT_TRUE(state == "old" || state == "new") << state;
  }
}

TEST_F(CommitFaults, DyingAtAnyStepIsFinishedOrUndoneAtTheNextStart) {
  for (int k = 1; k <= steps_; ++k) {
    SCOPED_TRACE("dying at step " + std::to_string(k));
    GameDir dir;
    dir.WriteSprites();
    {
      Program program;
      ASSERT_TRUE(program.Start());
      FaultyDisk disk(FaultyDisk::Mode::Die, k);
      SetCommitDisk(&disk);
      EXPECT_THROW(EditAndSave(program), SimulatedDeath);
      SetCommitDisk(nullptr);
    }
    Program again;
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(again.lines, std::vector<std::string>{}) << "nothing to tell";
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    const std::string state = State(ReadAll());
    EXPECT_TRUE(state == "old" || state == "new") << state;
    // The files read at that start are the ones on disk: one more exit
    // with Y writes nothing new.
    again.Key(win::VK_ESCAPE);
    EXPECT_FALSE(again.running());
    EXPECT_EQ(State(ReadAll()), state);
  }
}

// A disk whose first step of one kind fails the way a system's does, with
// an error number.
class FailingDisk : public CommitDisk {
 public:
  FailingDisk(bool failWrite, int error)
      : failWrite_(failWrite), error_(error) {}
  bool WriteFile(const std::string& name,
                 std::span<const uint8_t> data) override {
    if (failWrite_) return Fail();
    return CommitDisk::WriteFile(name, data);
  }
  bool Rename(const std::string& from, const std::string& to) override {
    if (!failWrite_) return Fail();
    return CommitDisk::Rename(from, to);
  }

 private:
  bool Fail() {
    errno = error_;
    return false;
  }
  bool failWrite_;
  int error_;
};

// A failed save says under the file's name why, in words, whichever step
// failed.
TEST(CommitFailure, TheMessageSaysWhyInWords) {
  struct Case {
    bool failWrite;
    int error;
    const char* words;
  };
  const Case cases[] = {{true, ENOSPC, "no space left on the disk"},
                        {true, EFBIG, "the file is too large for the system"},
                        {true, EIO, "the disk failed (input/output error)"},
                        {false, EACCES, "permission denied"},
                        {false, EROFS, "the disk is read-only"},
                        {false, EBUSY, "the file is in use"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    GameDir dir;
    dir.WriteSprites();
    Program program;
    ASSERT_TRUE(program.Start());
    FailingDisk disk(c.failWrite, c.error);
    SetCommitDisk(&disk);
    EditAndSave(program);
    SetCommitDisk(nullptr);
    EXPECT_TRUE(program.running());
    const std::string& text = Messages().text;
    EXPECT_EQ(text.substr(text.find('\n') + 1), c.words) << text;
    EXPECT_EQ(text.rfind("Failed to save ", 0), 0u) << text;
  }
}

// A commit record that is not whole is no commit to finish: the program
// says so and reads nothing; the files stay as they are.
TEST(CommitRecovery, ARecordThatCannotBeReadStopsTheStart) {
  GameDir dir;
  dir.WriteSprites();
  testing::WriteFile(kCommitRecordName, {'x', '\n'});
  const Files before = ReadAll();
  Program program;
  EXPECT_FALSE(program.Start());
  EXPECT_EQ(ProgramExitCode(), 1);
  EXPECT_EQ(program.lines,
            std::vector<std::string>{
                "messagebox Error: The last save was interrupted and cannot "
                "be finished: .vokra-commit: it is damaged"});
  EXPECT_EQ(ReadAll(), before);
}

// Dies at the rename of the staged file over one target, as if the process
// had been killed there.
class DyingAtRename : public CommitDisk {
 public:
  explicit DyingAtRename(std::string target) : target_(std::move(target)) {}
  bool Rename(const std::string& from, const std::string& to) override {
    if (to == target_) throw SimulatedDeath{};
    return CommitDisk::Rename(from, to);
  }

 private:
  std::string target_;
};

// A commit of a.bin and b.bin that died after a.bin was replaced, made
// (when umaskOfSave is given) by a process with that umask.
void DieBetweenTwoRenames(int umaskOfSave = -1) {
  testing::WriteFile("a.bin", {'o', 'l', 'd', 'a'});
  testing::WriteFile("b.bin", {'o', 'l', 'd', 'b'});
  const std::vector<uint8_t> a = {'n', 'e', 'w', 'a'}, b = {'n', 'e', 'w', 'b'};
  const std::vector<PendingWrite> writes = {{"a.bin", a}, {"b.bin", b}};
  Program program;  // the commit writes through the program's platform
  ASSERT_TRUE(program.Start());
  DyingAtRename disk("b.bin");
  SetCommitDisk(&disk);
  std::string failed;
#ifndef _WIN32
  const mode_t umaskBefore =
      umaskOfSave >= 0 ? ::umask(static_cast<mode_t>(umaskOfSave)) : 0;
#else
  (void)umaskOfSave;  // no umask there
#endif
  EXPECT_THROW(CommitFiles(writes, failed), SimulatedDeath);
#ifndef _WIN32
  if (umaskOfSave >= 0) ::umask(umaskBefore);
#endif
  SetCommitDisk(nullptr);
  ASSERT_EQ(ReadFile("a.bin"), a);
  ASSERT_EQ(ReadFile("b.bin"), (std::vector<uint8_t>{'o', 'l', 'd', 'b'}));
}

// An undo that would need a backup that is gone cannot put the game back
// together: it stops before touching anything, says which file, and keeps
// all that a later start needs once the backup is back.
TEST(CommitRecovery, AnUndoWhoseBackupIsGoneStopsAndKeepsEverything) {
  GameDir dir;
  dir.WriteSprites();
  DieBetweenTwoRenames();
  // b.bin's staged file never got to the disk whole: the commit must be
  // undone; and a.bin's old version is gone.
  testing::WriteFile(".b.bin.saving-0", {'n'});
  const std::vector<uint8_t> backup = ReadFile(".a.bin.backup-0");
  fs::remove(".a.bin.backup-0");
  const Files before = ReadAll();
  {
    Program program;
    EXPECT_FALSE(program.Start());
    EXPECT_EQ(ProgramExitCode(), 1);
    EXPECT_EQ(program.lines,
              std::vector<std::string>{
                  "messagebox Error: The last save was interrupted and cannot "
                  "be finished: a.bin: its old version (.a.bin.backup-0) is "
                  "missing, so it cannot be put back"});
    EXPECT_EQ(ReadAll(), before);
  }
  testing::WriteFile(".a.bin.backup-0", backup);
  Program again;
  ASSERT_TRUE(again.Start()) << ::testing::PrintToString(again.lines);
  EXPECT_EQ(ReadFile("a.bin"), (std::vector<uint8_t>{'o', 'l', 'd', 'a'}));
  EXPECT_EQ(ReadFile("b.bin"), (std::vector<uint8_t>{'o', 'l', 'd', 'b'}));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A record that is there but cannot be read is not taken for none: the
// start stops on it and removes nothing, and once it can be read the next
// start finishes the save.
TEST(CommitRecovery, ARecordThereButUnreadableKeepsEverything) {
  struct Case {
    const char* what;
    void (*make)();  // puts something unreadable where the record was
  };
  std::vector<Case> cases = {
      {"a directory", [] { fs::create_directory(kCommitRecordName); }}};
#ifndef _WIN32
  cases.push_back({"a link to nothing",
                   [] { fs::create_symlink("nowhere", kCommitRecordName); }});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    dir.WriteSprites();
    DieBetweenTwoRenames();
    fs::rename(kCommitRecordName, "record");
    c.make();
    const Files before = ReadAll();
    {
      Program program;
      EXPECT_FALSE(program.Start());
      EXPECT_EQ(ProgramExitCode(), 1);
      EXPECT_EQ(program.lines,
                std::vector<std::string>{
                    "messagebox Error: The last save was interrupted and "
                    "cannot be finished: .vokra-commit: it is not a file"});
      EXPECT_EQ(ReadAll(), before);
    }
    fs::remove(kCommitRecordName);
    fs::rename("record", kCommitRecordName);
    Program again;
    ASSERT_TRUE(again.Start()) << ::testing::PrintToString(again.lines);
    EXPECT_EQ(ReadFile("a.bin"), (std::vector<uint8_t>{'n', 'e', 'w', 'a'}));
    EXPECT_EQ(ReadFile("b.bin"), (std::vector<uint8_t>{'n', 'e', 'w', 'b'}));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

#ifndef _WIN32
// What a commit writes takes the permissions of the files it replaces, not
// the umask of the process that saves: the game's owner can still read the
// record and the staged files of a save someone else's process left.
TEST(CommitRecovery, TheRecordAndStagedFilesKeepTheGamesPermissions) {
  GameDir dir;
  dir.WriteSprites();
  DieBetweenTwoRenames(077);
  const fs::perms game = fs::status("b.bin").permissions();
  ASSERT_NE(game & fs::perms::others_read, fs::perms::none)
      << "the game's files must be readable by others for this test";
  for (const char* name : {kCommitRecordName, ".b.bin.saving-0"})
    EXPECT_EQ(fs::status(name).permissions(), game) << name;
}
#endif

// Staged files and backups without a record, from a run that died before
// its record was in place, are removed, and the commit's subdirectory with
// them once it is empty; files that only look alike stay.
TEST(CommitRecovery, LeftoversWithoutARecordAreRemoved) {
  GameDir dir;
  dir.WriteSprites();
  fs::create_directory("vokra-mods");
  fs::create_directory("other");
  const char* const leftovers[] = {".CHARSET.DAT.saving-0",
                                   ".SPRITE.DAT.backup-3", ".vokra-commit.new",
                                   "vokra-mods/.applied.json.saving-2"};
  const char* const keep[] = {"CHARSET.DAT.saving-0", ".notes.saving-x",
                              "a.bak", "other/.x.saving-0"};
  for (const char* name : leftovers) testing::WriteFile(name, {'1'});
  for (const char* name : keep) testing::WriteFile(name, {'2'});
  Program program;
  ASSERT_TRUE(program.Start());
  for (const char* name : leftovers) EXPECT_FALSE(fs::exists(name)) << name;
  for (const char* name : keep) EXPECT_TRUE(fs::exists(name)) << name;
  // The commit's subdirectory held nothing else: it goes too.
  EXPECT_FALSE(fs::exists("vokra-mods"));
}

// Every file of the game directory and of the commit's subdirectory.
Files ReadTree() {
  Files files = ReadAll();
  for (const auto& entry : fs::directory_iterator("vokra-mods"))
    files["vokra-mods/" + entry.path().filename().string()] =
        ReadFile(entry.path());
  return files;
}

// A commit that writes into the game directory and into vokra-mods/ (one
// file replaced there, one created, one removed) is all old or all new in
// both, with nothing of it left after the next start, whichever step fails
// or dies.
TEST(CommitSubdirectory, AnyFailedOrDeadStepLeavesBothDirectoriesOldOrNew) {
  const std::vector<uint8_t> game(700, 7), record(90, 9), added(5, 5);
  const std::vector<PendingWrite> writes = {{"notes.txt", game},
                                            {"vokra-mods/applied.json", record},
                                            {"vokra-mods/gone.rec", {}, true},
                                            {"vokra-mods/added.rec", added}};
  auto prepare = [] {
    fs::create_directory("vokra-mods");
    testing::WriteFile("vokra-mods/applied.json", {'[', ']'});
    testing::WriteFile("vokra-mods/gone.rec", {'g', 'o', 'n', 'e'});
    testing::WriteFile("notes.txt", {'o', 'l', 'd'});
  };
  Files oldFiles, newFiles;
  int steps = 0;
  {
    GameDir dir;
    dir.WriteSprites();
    prepare();
    oldFiles = ReadTree();
    Program program;
    ASSERT_TRUE(program.Start());
    FaultyDisk counter(FaultyDisk::Mode::Count, 0);
    SetCommitDisk(&counter);
    std::string failed;
    EXPECT_TRUE(CommitFiles(writes, failed));
    SetCommitDisk(nullptr);
    steps = counter.steps();
    newFiles = ReadTree();
    ASSERT_EQ(newFiles["vokra-mods/added.rec"], added);
    ASSERT_EQ(newFiles["notes.txt"], game);
    ASSERT_EQ(newFiles.count("vokra-mods/gone.rec"), 0u);
    ASSERT_EQ(oldFiles.count("vokra-mods/gone.rec"), 1u);
  }
  for (const auto mode : {FaultyDisk::Mode::Fail, FaultyDisk::Mode::Die}) {
    for (int k = 1; k <= steps; ++k) {
      SCOPED_TRACE(
          (mode == FaultyDisk::Mode::Die ? "dying at step " : "failing step ") +
          std::to_string(k));
      GameDir dir;
      dir.WriteSprites();
      prepare();
      bool committed = false;
      {
        Program program;
        ASSERT_TRUE(program.Start());
        FaultyDisk disk(mode, k);
        SetCommitDisk(&disk);
        std::string failed;
        try {
          committed = CommitFiles(writes, failed);
        } catch (const SimulatedDeath&) {
        }
        SetCommitDisk(nullptr);
      }
      Program again;
      ASSERT_TRUE(again.Start()) << ::testing::PrintToString(again.lines);
      const Files now = ReadTree();
      if (mode == FaultyDisk::Mode::Fail)
        EXPECT_EQ(now, committed ? newFiles : oldFiles);
      else
        EXPECT_TRUE(now == oldFiles || now == newFiles);
    }
  }
}

// A commit that died after its record was in place, and whose file to
// remove was given other contents before the next start (by hand, say):
// that start finishes the commit but leaves the file, which is no longer
// the one the commit removes.
TEST(CommitRemoval, TheNextStartRemovesOnlyTheFileTheCommitRemoves) {
  const std::vector<uint8_t> notes(40, 4), other = {'n', 'e', 'w'};
  const std::vector<PendingWrite> writes = {{"notes.txt", notes},
                                            {"old.rec", {}, true}};
  int steps = 0;
  {
    GameDir dir;
    dir.WriteSprites();
    testing::WriteFile("old.rec", {'o', 'l', 'd'});
    Program program;
    ASSERT_TRUE(program.Start());
    FaultyDisk counter(FaultyDisk::Mode::Count, 0);
    SetCommitDisk(&counter);
    std::string failed;
    ASSERT_TRUE(CommitFiles(writes, failed));
    SetCommitDisk(nullptr);
    steps = counter.steps();
    ASSERT_FALSE(fs::exists("old.rec"));
  }
  int interrupted = 0;
  for (int k = 1; k <= steps; ++k) {
    SCOPED_TRACE("dying at step " + std::to_string(k));
    GameDir dir;
    dir.WriteSprites();
    testing::WriteFile("old.rec", {'o', 'l', 'd'});
    {
      Program program;
      ASSERT_TRUE(program.Start());
      FaultyDisk disk(FaultyDisk::Mode::Die, k);
      SetCommitDisk(&disk);
      std::string failed;
      EXPECT_THROW(CommitFiles(writes, failed), SimulatedDeath);
      SetCommitDisk(nullptr);
    }
    if (!fs::exists(kCommitRecordName) || !fs::exists("old.rec")) continue;
    ++interrupted;
    testing::WriteFile("old.rec", other);
    Program again;
    ASSERT_TRUE(again.Start()) << ::testing::PrintToString(again.lines);
    EXPECT_EQ(ReadFile("notes.txt"), notes);
    EXPECT_EQ(ReadFile("old.rec"), other);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
  EXPECT_GT(interrupted, 0);
}

// Removing a file that is not there is no step at all; a read-only one is
// not removed behind the user's back, and nothing of the commit is done.
TEST(CommitRemoval, AMissingFileIsRemovedAlreadyAReadOnlyOneIsRefused) {
  GameDir dir;
  dir.WriteSprites();
  Program program;
  ASSERT_TRUE(program.Start());
  const std::vector<uint8_t> notes(40, 4);
  {
    FaultyDisk counter(FaultyDisk::Mode::Count, 0);
    SetCommitDisk(&counter);
    std::string failed;
    EXPECT_TRUE(CommitFiles(std::vector<PendingWrite>{{"absent.rec", {}, true}},
                            failed));
    SetCommitDisk(nullptr);
    // The record's write, flush, rename and removal and the directory's
    // flushes only.
    FaultyDisk plain(FaultyDisk::Mode::Count, 0);
    SetCommitDisk(&plain);
    EXPECT_TRUE(CommitFiles(std::vector<PendingWrite>{}, failed));
    SetCommitDisk(nullptr);
    EXPECT_EQ(counter.steps(), plain.steps());
  }
  testing::WriteFile("kept.rec", {'k'});
  fs::permissions("kept.rec", fs::perms::owner_read | fs::perms::group_read);
  std::string failed, reason;
  EXPECT_FALSE(CommitFiles(
      std::vector<PendingWrite>{{"notes.txt", notes}, {"kept.rec", {}, true}},
      failed, &reason));
  EXPECT_EQ(failed, "kept.rec");
  EXPECT_EQ(reason, "the file is read-only");
  EXPECT_TRUE(fs::exists("kept.rec"));
  EXPECT_FALSE(fs::exists("notes.txt"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// An undo of a commit that removed a file puts the file back from its
// backup; with the backup gone, only a file that holds again what the
// removed one held counts as put back, and anything else stops the start
// with nothing done.
TEST(CommitRemoval, AnUndoPutsTheRemovedFileBackOrStops) {
  const std::vector<uint8_t> old = {'o', 'l', 'd'}, other = {'x'};
  struct Case {
    const char* what;
    bool keepBackup;
    const std::vector<uint8_t>* there;  // old.rec before the next start
    bool starts;
  };
  for (const Case c : {Case{"backup kept", true, nullptr, true},
                       Case{"put back already", false, &old, true},
                       Case{"gone", false, nullptr, false},
                       Case{"another file there", false, &other, false}}) {
    SCOPED_TRACE(c.what);
    GameDir dir;
    dir.WriteSprites();
    testing::WriteFile("old.rec", old);
    testing::WriteFile("b.bin", {'o', 'l', 'd', 'b'});
    {
      Program program;
      ASSERT_TRUE(program.Start());
      DyingAtRename disk("b.bin");
      SetCommitDisk(&disk);
      std::string failed;
      const std::vector<uint8_t> b = {'n', 'e', 'w', 'b'};
      EXPECT_THROW(CommitFiles(std::vector<PendingWrite>{{"old.rec", {}, true},
                                                         {"b.bin", b}},
                               failed),
                   SimulatedDeath);
      SetCommitDisk(nullptr);
    }
    ASSERT_FALSE(fs::exists("old.rec"));
    // b.bin's staged file is not whole: the commit must be undone.
    testing::WriteFile(".b.bin.saving-0", {'n'});
    if (!c.keepBackup) fs::remove(".old.rec.backup-0");
    if (c.there != nullptr) testing::WriteFile("old.rec", *c.there);
    const Files before = ReadAll();
    Program again;
    EXPECT_EQ(again.Start(), c.starts) << ::testing::PrintToString(again.lines);
    if (c.starts) {
      EXPECT_EQ(ReadFile("old.rec"), old);
      EXPECT_EQ(ReadFile("b.bin"), (std::vector<uint8_t>{'o', 'l', 'd', 'b'}));
      EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    } else {
      EXPECT_EQ(ReadAll(), before);
    }
  }
}

// A record naming files outside the places a commit writes is not one this
// program wrote: nothing it names is touched.
TEST(CommitRecovery, ARecordNamingAFileElsewhereIsNotFollowed) {
  GameDir dir;
  dir.WriteSprites();
  fs::create_directory("inner");
  testing::WriteFile("inner/.x.saving-0", {'n', 'e', 'w'});
  testing::WriteFile("inner/x", {'o', 'l', 'd'});
  const std::string record =
      "vokra commit 1\n1\ninner/x\tinner/.x.saving-0\t-\t3\t0\nend\n";
  testing::WriteFile(kCommitRecordName,
                     std::vector<uint8_t>(record.begin(), record.end()));
  Program program;
  EXPECT_FALSE(program.Start());
  EXPECT_EQ(ReadFile("inner/x"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_TRUE(fs::exists("inner/.x.saving-0"));
}

// A save that an earlier version of the program left half done (its record
// hashes the new contents byte by byte, FNV-1a) is finished when the staged
// file holds what that record says, and undone when it does not.
TEST(CommitRecovery, AnEarlierVersionsRecordIsFinishedOrUndone) {
  struct Case {
    const char* staged;
    const char* expected;
  };
  // FNV-1a 64 of "new" is 2138d5192571b731.
  for (const Case c : {Case{"new", "new"}, Case{"mew", "old"}}) {
    SCOPED_TRACE(c.staged);
    GameDir dir;
    dir.WriteSprites();
    const std::string staged = c.staged;
    testing::WriteFile(".x.bin.saving-0",
                       std::vector<uint8_t>(staged.begin(), staged.end()));
    testing::WriteFile("x.bin", {'o', 'l', 'd'});
    testing::WriteFile(".x.bin.backup-0", {'o', 'l', 'd'});
    const std::string record =
        "vokra commit 1\n1\nx.bin\t.x.bin.saving-0\t.x.bin.backup-0\t3\t"
        "2138d5192571b731\nend\n";
    testing::WriteFile(kCommitRecordName,
                       std::vector<uint8_t>(record.begin(), record.end()));
    Program program;
    ASSERT_TRUE(program.Start()) << ::testing::PrintToString(program.lines);
    const std::string expected = c.expected;
    EXPECT_EQ(ReadFile("x.bin"),
              std::vector<uint8_t>(expected.begin(), expected.end()));
    for (const char* gone :
         {".x.bin.saving-0", ".x.bin.backup-0", kCommitRecordName})
      EXPECT_FALSE(fs::exists(gone)) << gone;
  }
}

}  // namespace
}  // namespace vokra
