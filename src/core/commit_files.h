// Replacing a set of game files together, all or nothing, even when a step
// fails or the process dies in the middle. Each file is written to a staged
// file in the game directory and flushed to the disk; the old files get a
// second name (a backup); a commit record listing every target, its staged
// file and its backup is put in place; then the staged files are renamed
// over the targets, and the files to remove are removed (their backups keep
// them until the end). A failed step puts the backups back. A record found
// at start-up belongs to a run that died: the commit is finished when every
// staged file is whole, undone otherwise.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vokra {

// A target lies in the game directory ("NAME") or in one of these of its
// subdirectories ("DIR/NAME"), which must exist: the start-up recovery
// looks for what a commit left there too.
inline constexpr std::array<const char*, 1> kCommitSubdirectories = {
    "vokra-mods"};

struct PendingWrite {
  std::string name;
  std::span<const uint8_t> data;
  // The file is removed instead, as one of the commit's steps (data is
  // not used); a file that is not there is removed already.
  bool remove = false;
};
// On failure every target is its old version again and the name of the
// file that failed is returned in failedName, and why in words in reason
// when it is given ("no space left on the disk", "the file is read-only").
bool CommitFiles(std::span<const PendingWrite> writes, std::string& failedName,
                 std::string* reason = nullptr);

// What a failed step of a save says of itself: the words for the system's
// error number (errno) the step left; 0 when it left none.
std::string SaveFailureWords(int error);

// At start-up, before any game file is read: completes or undoes a commit a
// run that died left behind, and removes staged files and backups no record
// names. Only a record that is not there means there is nothing to do. False
// when the record cannot be read or carried out, with what stood in the way
// in problem (".vokra-commit: permission denied"); nothing is removed then,
// and the record is kept for the next start.
bool RecoverInterruptedCommit(std::string& problem);

// The name of the commit record in the game directory.
inline constexpr const char* kCommitRecordName = ".vokra-commit";

// Every step a commit takes on the disk goes through this seam, so that a
// test can make any of them fail or stop there as if the process died.
class CommitDisk {
 public:
  virtual ~CommitDisk() = default;
  // Creates or truncates the file, writes all of data, starts putting it
  // on the disk and closes it.
  virtual bool WriteFile(const std::string& name,
                         std::span<const uint8_t> data);
  // Flushes a written file to the disk. A commit writes all its files
  // before it flushes any, so that the system can put them on the disk
  // together rather than one at a time.
  virtual bool SyncFile(const std::string& name);
  // Renames from over to, replacing a file of that name.
  virtual bool Rename(const std::string& from, const std::string& to);
  // Gives the existing file a second name (a hard link, or a flushed copy
  // where the file system has none).
  virtual bool Link(const std::string& existing, const std::string& name);
  virtual bool Remove(const std::string& name);
  // Makes the renames and removals in a directory ("." or a subdirectory)
  // durable.
  virtual bool SyncDirectory(const std::string& dir);
};

// The seam in use; a test may put its own in place (nullptr: the real one).
CommitDisk& CurrentCommitDisk();
void SetCommitDisk(CommitDisk* disk);

}  // namespace vokra
