#include "core/commit_files.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "core/shell.h"

namespace vokra {

namespace fs = std::filesystem;

namespace {

// A file the commit writes gets the permissions of the file it stands for,
// not the process's umask: another user who works on the game (its owner,
// after someone else's save) must be able to read and finish it.
void KeepPermissions(const std::string& of, const std::string& name) {
  std::error_code ec;
  const fs::file_status st = fs::status(PathOfUtf8(of), ec);
  if (ec || st.type() != fs::file_type::regular) return;
  // The owner first: giving a file away may clear some of its bits.
  Platform().CopyOwner(of, name);
  fs::permissions(PathOfUtf8(name), st.permissions(), ec);
}

// The whole of a file; false with the system's error number in error (0
// when the file is no regular file).
bool ReadWhole(const std::string& name, std::vector<uint8_t>& bytes,
               int& error) {
  error = 0;
  std::error_code ec;
  const fs::file_status st = fs::status(PathOfUtf8(name), ec);
  if (ec) {
    error = ec.value();
    return false;
  }
  if (st.type() != fs::file_type::regular) return false;
  errno = 0;
  std::FILE* f = OpenUtf8(name, "rb");
  if (!f) {
    error = errno != 0 ? errno : EIO;
    return false;
  }
  bytes.clear();
  uint8_t chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + n);
  if (std::ferror(f)) error = errno != 0 ? errno : EIO;
  std::fclose(f);
  return error == 0;
}

}  // namespace

// --- the real disk ----------------------------------------------------------

bool CommitDisk::WriteFile(const std::string& name,
                           std::span<const uint8_t> data) {
  std::FILE* f = OpenUtf8(name, "wb");
  if (!f) return false;
  // The first step that fails says why; closing must not overwrite it.
  int error = 0;
  auto step = [&](bool ok) {
    if (!ok && error == 0) error = errno != 0 ? errno : EIO;
    return ok;
  };
  // An empty file has no data to hand over (and fwrite must not get null).
  bool ok = step(data.empty() ||
                 std::fwrite(data.data(), 1, data.size(), f) == data.size());
  ok = step(std::fflush(f) == 0) && ok;
  if (ok) Platform().StartFileToDisk(f);
  ok = step(std::fclose(f) == 0) && ok;
  if (!ok) errno = error;
  return ok;
}

bool CommitDisk::SyncFile(const std::string& name) {
  // Opened for writing, as the system flushes only through such a handle.
  std::FILE* f = OpenUtf8(name, "r+b");
  if (!f) return false;
  const bool ok = Platform().SyncFileToDisk(f);
  const int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (!ok) errno = error != 0 ? error : EIO;
  return ok && closed;
}

bool CommitDisk::Rename(const std::string& from, const std::string& to) {
  return Platform().RenameOver(from, to);
}

bool CommitDisk::Link(const std::string& existing, const std::string& name) {
  std::error_code ec;
  fs::create_hard_link(PathOfUtf8(existing), PathOfUtf8(name), ec);
  if (!ec) return true;
  std::error_code ignored;
  fs::remove(PathOfUtf8(name), ignored);
  // No hard links here (some file systems have none): a flushed copy.
  std::vector<uint8_t> bytes;
  int error = 0;
  if (!ReadWhole(existing, bytes, error)) {
    errno = error != 0 ? error : EIO;
    return false;
  }
  if (!WriteFile(name, bytes)) return false;
  KeepPermissions(existing, name);
  return SyncFile(name);
}

bool CommitDisk::Remove(const std::string& name) {
  std::error_code ec;
  fs::remove(PathOfUtf8(name), ec);
  return !ec;
}

bool CommitDisk::SyncDirectory(const std::string& dir) {
  return Platform().SyncDirectory(dir);
}

namespace {

CommitDisk g_realDisk;
CommitDisk* g_disk = nullptr;

}  // namespace

CommitDisk& CurrentCommitDisk() { return g_disk ? *g_disk : g_realDisk; }
void SetCommitDisk(CommitDisk* disk) { g_disk = disk; }

// --- the record -------------------------------------------------------------

namespace {

// Version 1 records (of earlier versions of the program) hash the new
// contents byte by byte; version 2, which is written now, eight bytes at a
// time in four lanes, which is some twenty times as fast on a large save.
// Version 3 is version 2 with files to remove, each line of one marked by a
// sixth field; it is written only for a commit that removes a file, so that
// an earlier version, which cannot carry out a removal, refuses the record
// rather than finishing the rest of it.
constexpr const char* kRecordHeaderV1 = "vokra commit 1";
constexpr const char* kRecordHeader = "vokra commit 2";
constexpr const char* kRecordHeaderV3 = "vokra commit 3";
constexpr const char* kRemoveMark = "remove";
constexpr const char* kStagedMark = ".saving-";
constexpr const char* kBackupMark = ".backup-";

struct Entry {
  std::string target, staged, backup;  // backup empty: no old file
  uint64_t size = 0;
  uint64_t hash = 0;    // of the new contents; of a file to remove, its own
  int version = 2;      // of the record, which says how hash was made
  bool remove = false;  // the target is removed; staged is never made
};

uint64_t Fnv1a(std::span<const uint8_t> data) {
  uint64_t h = 0xCBF29CE484222325ull;
  for (uint8_t b : data) {
    h ^= b;
    h *= 0x100000001B3ull;
  }
  return h;
}

uint64_t Rotl(uint64_t v, int n) { return (v << n) | (v >> (64 - n)); }

// Eight bytes as a little-endian number, read as one load where the
// processor is little-endian.
uint64_t Word(const uint8_t* p) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, sizeof v);
  } else {
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  }
  return v;
}

// A 64-bit hash of the new contents that tells them from the old: four
// independent lanes of multiply-rotate steps over 32-byte stripes, so
// that the processor runs them side by side, the rest word by word and
// byte by byte, mixed with the length at the end.
uint64_t WideHash(std::span<const uint8_t> data) {
  constexpr uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full,
                     kP3 = 0x165667B19E3779F9ull;
  uint64_t lane[4] = {kP1, kP2, kP3, kP1 ^ kP2};
  const uint8_t* p = data.data();
  size_t left = data.size();
  auto step = [](uint64_t acc, uint64_t word) {
    return Rotl(acc + word * kP2, 31) * kP1;
  };
  for (; left >= 32; p += 32, left -= 32)
    for (int k = 0; k < 4; ++k) lane[k] = step(lane[k], Word(p + 8 * k));
  uint64_t h = Rotl(lane[0], 1) + Rotl(lane[1], 7) + Rotl(lane[2], 12) +
               Rotl(lane[3], 18);
  for (int k = 0; k < 4; ++k) h = (h ^ step(0, lane[k])) * kP1 + kP3;
  h += data.size();
  for (; left >= 8; p += 8, left -= 8) h = Rotl(h ^ step(0, Word(p)), 27) * kP1;
  for (; left > 0; ++p, --left) h = Rotl(h ^ (*p * kP3), 11) * kP1;
  h ^= h >> 33;
  h *= kP2;
  h ^= h >> 29;
  h *= kP3;
  return h ^ (h >> 32);
}

uint64_t HashFor(int version, std::span<const uint8_t> data) {
  return version == 1 ? Fnv1a(data) : WideHash(data);
}

std::string RecordText(const std::vector<Entry>& entries) {
  const bool removes = std::any_of(entries.begin(), entries.end(),
                                   [](const Entry& e) { return e.remove; });
  std::ostringstream out;
  out << (removes ? kRecordHeaderV3 : kRecordHeader) << '\n'
      << entries.size() << '\n';
  for (const Entry& e : entries)
    out << e.target << '\t' << e.staged << '\t'
        << (e.backup.empty() ? "-" : e.backup) << '\t' << e.size << '\t'
        << std::hex << e.hash << std::dec
        << (e.remove ? std::string("\t") + kRemoveMark : "") << '\n';
  out << "end\n";
  return out.str();
}

bool ParseRecord(const std::string& text, std::vector<Entry>& entries) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) ||
      (line != kRecordHeader && line != kRecordHeaderV1 &&
       line != kRecordHeaderV3))
    return false;
  const int version = line == kRecordHeaderV1   ? 1
                      : line == kRecordHeaderV3 ? 3
                                                : 2;
  size_t count = 0;
  if (!std::getline(in, line)) return false;
  try {
    count = std::stoul(line);
  } catch (...) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    if (!std::getline(in, line)) return false;
    std::istringstream fields(line);
    Entry e;
    e.version = version;
    std::string size, hash, mark;
    if (!std::getline(fields, e.target, '\t') ||
        !std::getline(fields, e.staged, '\t') ||
        !std::getline(fields, e.backup, '\t') ||
        !std::getline(fields, size, '\t') || !std::getline(fields, hash, '\t'))
      return false;
    // Only a version 3 line may have a sixth field, the mark of a removal.
    if (std::getline(fields, mark)) {
      if (version != 3 || mark != kRemoveMark) return false;
      e.remove = true;
    }
    if (e.backup == "-") e.backup.clear();
    try {
      e.size = std::stoull(size);
      e.hash = std::stoull(hash, nullptr, 16);
    } catch (...) {
      return false;
    }
    entries.push_back(std::move(e));
  }
  return std::getline(in, line) && line == "end";
}

// What the start-up recovery finds of the files a record names. Anything it
// cannot tell (a file that cannot be looked at or read) is no answer: the
// first such failure is kept, and the recovery stops on it rather than
// guess.
class Survey {
 public:
  bool Exists(const std::string& name) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(PathOfUtf8(name), ec);
    if (st.type() == fs::file_type::not_found) return false;
    if (ec) Failed(name, ec.value());
    return !ec;
  }
  // Whether the file holds exactly the contents the entry recorded: the new
  // ones, or those of a file to remove.
  bool HoldsNew(const std::string& name, const Entry& e) {
    std::vector<uint8_t> bytes;
    int error = 0;
    if (!ReadWhole(name, bytes, error)) {
      if (error != 0 && error != ENOENT) Failed(name, error);
      return false;
    }
    return bytes.size() == e.size && HashFor(e.version, bytes) == e.hash;
  }
  void Failed(const std::string& name, const std::string& words) {
    if (problem_.empty()) problem_ = name + ": " + words;
  }
  void Failed(const std::string& name, int error) {
    Failed(name, SaveFailureWords(error != 0 ? error : EIO));
  }
  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }

 private:
  std::string problem_;
};

bool Exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(PathOfUtf8(name), ec));
}

// The directory a target lies in: "." or one of the commit's
// subdirectories.
std::string DirectoryOf(const std::string& target) {
  const size_t slash = target.find('/');
  return slash == std::string::npos ? "." : target.substr(0, slash);
}

// ".NAME<mark>N" beside the target that is not taken yet.
std::string FreeNameFor(const std::string& target, const char* mark) {
  const size_t slash = target.find('/');
  const std::string dir =
      slash == std::string::npos ? "" : target.substr(0, slash + 1);
  const std::string name =
      slash == std::string::npos ? target : target.substr(slash + 1);
  for (int i = 0;; ++i) {
    std::string candidate = dir + "." + name + mark + std::to_string(i);
    if (!Exists(candidate)) return candidate;
  }
}

// A name the record can hold (it is a line of tab-separated fields), in
// the game directory or one of the commit's subdirectories.
bool Recordable(const std::string& name) {
  if (name.empty() || name.find_first_of("\t\n\r\\") != std::string::npos)
    return false;
  const size_t slash = name.find('/');
  if (slash == std::string::npos) return true;
  if (name.find('/', slash + 1) != std::string::npos ||
      slash + 1 == name.size())
    return false;
  for (const char* dir : kCommitSubdirectories)
    if (name.compare(0, slash, dir) == 0 && std::strlen(dir) == slash)
      return true;
  return false;
}

// Whether a record read at start-up names only what a commit makes: its
// targets where a commit may write, each staged file and backup beside its
// target.
bool SafeRecord(const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    const std::string dir = DirectoryOf(e.target);
    const std::string prefix = dir == "." ? "." : dir + "/.";
    auto beside = [&](const std::string& name) {
      return Recordable(name) && DirectoryOf(name) == dir &&
             name.compare(0, prefix.size(), prefix) == 0;
    };
    if (!Recordable(e.target) || !beside(e.staged) ||
        (!e.backup.empty() && !beside(e.backup)))
      return false;
    // A commit removes only a file it has kept a backup of.
    if (e.remove && e.backup.empty()) return false;
  }
  return true;
}

// Syncs the game directory and every directory the entries lie in, or
// with backupsOnly those where an entry has a backup: until a target is
// replaced, only the record and the backups must be on the disk, as a
// staged file that did not get there reads as a commit to undo.
bool SyncDirectories(const std::vector<Entry>& entries,
                     bool backupsOnly = false) {
  CommitDisk& disk = CurrentCommitDisk();
  std::vector<std::string> dirs = {"."};
  for (const Entry& e : entries) {
    if (backupsOnly && e.backup.empty()) continue;
    const std::string dir = DirectoryOf(e.target);
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end())
      dirs.push_back(dir);
  }
  bool ok = true;
  for (const std::string& dir : dirs) ok = disk.SyncDirectory(dir) && ok;
  return ok;
}

// A file that is marked read-only must not be replaced behind the user's
// back (renaming over it would otherwise succeed).
bool Replaceable(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(PathOfUtf8(path), ec);
  if (ec || st.type() == fs::file_type::not_found) return true;
  if (st.type() != fs::file_type::regular) return false;
  return (st.permissions() & fs::perms::owner_write) != fs::perms::none;
}

// Removes what a commit made besides the targets; false when any of it
// stayed.
bool RemoveStagedAndBackups(const std::vector<Entry>& entries) {
  CommitDisk& disk = CurrentCommitDisk();
  bool ok = true;
  for (const Entry& e : entries) {
    if (Exists(e.staged)) ok = disk.Remove(e.staged) && ok;
    if (!e.backup.empty() && Exists(e.backup)) ok = disk.Remove(e.backup) && ok;
  }
  return ok;
}

// Every target back to its old version: the backup renamed over it, or a
// file the commit created removed. Every entry is looked at before any is
// touched: a target that holds its new contents while its backup is gone
// cannot be put back, and nothing is done then. False with what stood in
// the way ("NAME: reason"); the record then stays for the next start.
bool PutBackOldFiles(const std::vector<Entry>& entries, std::string& problem) {
  CommitDisk& disk = CurrentCommitDisk();
  Survey survey;
  enum class Step { kNone, kRestore, kRemove };
  std::vector<Step> steps;
  for (const Entry& e : entries) {
    Step step = Step::kNone;
    if (!e.backup.empty()) {
      if (survey.Exists(e.backup)) {
        step = Step::kRestore;
      } else if (survey.ok()) {
        // A target that is no longer new had its backup put back by an undo
        // that died before its record went; a removed one, that holds what
        // it held again.
        const bool putBack = survey.Exists(e.target) &&
                             (e.remove ? survey.HoldsNew(e.target, e)
                                       : !survey.HoldsNew(e.target, e));
        if (!putBack && survey.ok())
          survey.Failed(e.target, "its old version (" + e.backup +
                                      ") is missing, so it cannot be put back");
      }
    } else if (survey.Exists(e.target) && !survey.Exists(e.staged) &&
               survey.HoldsNew(e.target, e)) {
      step = Step::kRemove;
    }
    if (!survey.ok()) {
      problem = survey.problem();
      return false;
    }
    steps.push_back(step);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    errno = 0;
    const bool ok = steps[i] == Step::kRestore ? disk.Rename(e.backup, e.target)
                    : steps[i] == Step::kRemove ? disk.Remove(e.target)
                                                : true;
    if (!ok) {
      problem = e.target + ": " + SaveFailureWords(errno);
      return false;
    }
  }
  if (!SyncDirectories(entries)) {
    problem = std::string(".: ") + SaveFailureWords(errno);
    return false;
  }
  return true;
}

// With flush false the removal may not reach the disk before a crash:
// only after a commit that is whole on the disk, whose record found again
// at the next start is finished without a change (every target holds its
// new contents), and which the next commit's flush of the directory makes
// gone for good.
bool RemoveRecord(bool flush = true) {
  CommitDisk& disk = CurrentCommitDisk();
  return !Exists(kCommitRecordName) || (disk.Remove(kCommitRecordName) &&
                                        (!flush || disk.SyncDirectory(".")));
}

std::string RecordStagingName() {
  return std::string(kCommitRecordName) + ".new";
}

}  // namespace

std::string SaveFailureWords(int error) {
  switch (error) {
    case 0:
      return "it could not be written";
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return "no space left on the disk";
    case EFBIG:
      return "the file is too large for the system";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "permission denied";
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
      return "the file is in use";
    case EIO:
      return "the disk failed (input/output error)";
    case ENOENT:
    case ENOTDIR:
      return "its folder is missing";
    default:
      return std::strerror(error);
  }
}

bool CommitFiles(std::span<const PendingWrite> given, std::string& failedName,
                 std::string* reason) {
  CommitDisk& disk = CurrentCommitDisk();
  // A file to remove that is not there is removed already: no step of its
  // own.
  std::vector<PendingWrite> steps;
  for (const PendingWrite& w : given)
    if (!w.remove || Exists(ResolveGameFileName(w.name))) steps.push_back(w);
  const std::span<const PendingWrite> writes(steps);
  std::vector<Entry> entries;
  // Why the step that failed did: the error number it left, read at once,
  // before cleaning up sets others.
  auto why = [&](const std::string& words) {
    if (reason != nullptr) *reason = words;
  };
  auto failedStep = [&] { why(SaveFailureWords(errno)); };
  // The file whose permissions a file the commit writes takes: the one it
  // replaces, else (the record, a file the commit adds) the first target
  // that exists, stays and may be replaced (a file to remove says nothing
  // of the others, and a read-only one would make the commit's own files
  // ones it cannot remove where the system keeps them).
  std::string firstExisting;
  for (const PendingWrite& w : writes) {
    const std::string target = ResolveGameFileName(w.name);
    if (firstExisting.empty() && !w.remove && Exists(target) &&
        Replaceable(target))
      firstExisting = target;
  }
  auto model = [&](const std::string& target) {
    return !target.empty() && Exists(target) ? target : firstExisting;
  };
  auto discard = [&] {
    RemoveStagedAndBackups(entries);
    if (Exists(RecordStagingName())) disk.Remove(RecordStagingName());
  };
  // Stage every file.
  for (const PendingWrite& w : writes) {
    Entry e;
    e.target = ResolveGameFileName(w.name);
    e.staged = FreeNameFor(e.target, kStagedMark);
    e.size = w.data.size();
    e.hash = HashFor(e.version, w.data);
    e.remove = w.remove;
    entries.push_back(e);
    if (!Recordable(e.target)) {
      failedName = w.name;
      why("its name cannot be saved");
      discard();
      return false;
    }
    if (!Replaceable(e.target)) {
      failedName = w.name;
      why("the file is read-only");
      discard();
      return false;
    }
    if (e.remove) {
      // What it holds, so that finishing at the next start removes this
      // file and no other that has its name by then.
      std::vector<uint8_t> old;
      int error = 0;
      if (!ReadWhole(e.target, old, error)) {
        failedName = w.name;
        why(error != 0 ? SaveFailureWords(error) : "it is not a file");
        discard();
        return false;
      }
      entries.back().size = old.size();
      entries.back().hash = HashFor(e.version, old);
      continue;
    }
    errno = 0;
    if (!disk.WriteFile(e.staged, w.data)) {
      failedName = w.name;
      failedStep();
      discard();
      return false;
    }
    KeepPermissions(model(e.target), e.staged);
  }
  // A second name for every old file, so that it can be put back.
  for (size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    if (!Exists(e.target)) continue;
    e.backup = FreeNameFor(e.target, kBackupMark);
    errno = 0;
    if (!disk.Link(e.target, e.backup)) {
      failedName = writes[i].name;
      failedStep();
      discard();
      return false;
    }
  }
  // The record, put in place whole by a rename.
  const std::string text = RecordText(entries);
  const std::span<const uint8_t> record(
      reinterpret_cast<const uint8_t*>(text.data()), text.size());
  errno = 0;
  if (!disk.WriteFile(RecordStagingName(), record)) {
    failedName = writes.empty() ? kCommitRecordName : writes[0].name;
    failedStep();
    discard();
    return false;
  }
  KeepPermissions(model(""), RecordStagingName());
  // Every staged file and the record on the disk before any target is
  // touched.
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].remove) continue;
    errno = 0;
    if (!disk.SyncFile(entries[i].staged)) {
      failedName = writes[i].name;
      failedStep();
      discard();
      return false;
    }
  }
  errno = 0;
  if (!disk.SyncFile(RecordStagingName()) ||
      !disk.Rename(RecordStagingName(), kCommitRecordName) ||
      !SyncDirectories(entries, true)) {
    failedName = writes.empty() ? kCommitRecordName : writes[0].name;
    failedStep();
    if (Exists(kCommitRecordName)) disk.Remove(kCommitRecordName);
    discard();
    return false;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    errno = 0;
    if (e.remove ? !disk.Remove(e.target) : !disk.Rename(e.staged, e.target)) {
      failedName = writes[i].name;
      failedStep();
      std::string ignored;
      // When even that fails the record stays, and the next start puts the
      // old files back.
      if (PutBackOldFiles(entries, ignored) && RemoveRecord())
        RemoveStagedAndBackups(entries);
      return false;
    }
  }
  // Every file is new: the record and the backups go. Should that fail, the
  // next start finds every staged file in place and finishes the same way.
  if (SyncDirectories(entries) && RemoveRecord(false))
    RemoveStagedAndBackups(entries);
  return true;
}

namespace {

// ".NAME.saving-N" and ".NAME.backup-N" with N digits: the names only a
// commit makes.
bool IsCommitLeftover(const std::string& name) {
  if (name == RecordStagingName()) return true;
  if (name.size() < 2 || name[0] != '.') return false;
  for (const char* mark : {kStagedMark, kBackupMark}) {
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at < 2) continue;
    const size_t digits = at + std::char_traits<char>::length(mark);
    if (digits >= name.size()) continue;
    bool allDigits = true;
    for (size_t i = digits; i < name.size(); ++i)
      allDigits =
          allDigits && std::isdigit(static_cast<unsigned char>(name[i]));
    if (allDigits) return true;
  }
  return false;
}

}  // namespace

bool RecoverInterruptedCommit(std::string& problem) {
  CommitDisk& disk = CurrentCommitDisk();
  std::vector<Entry> entries;
  std::vector<uint8_t> bytes;
  Survey survey;
  // Only a record that is not there means that there is nothing to finish;
  // one that is there but cannot be read stops everything, as taking it for
  // none would remove the backups of a half-replaced game.
  if (survey.Exists(kCommitRecordName)) {
    int error = 0;
    if (!ReadWhole(kCommitRecordName, bytes, error)) {
      problem = std::string(kCommitRecordName) + ": " +
                // (A link to nothing is there, but no file.)
                (error != 0 && error != ENOENT ? SaveFailureWords(error)
                                               : "it is not a file");
      return false;
    }
    const std::string text(bytes.begin(), bytes.end());
    if (!ParseRecord(text, entries) || !SafeRecord(entries)) {
      // Not a record this program wrote whole; it is put in place by a
      // rename, so this is not a commit to finish. Leave the files alone.
      problem = std::string(kCommitRecordName) + ": it is damaged";
      return false;
    }
    bool whole = true;
    for (const Entry& e : entries) {
      // A removal can always be finished: the backup keeps the old file.
      if (e.remove) continue;
      const bool staged = survey.Exists(e.staged);
      const bool ready =
          staged ? survey.HoldsNew(e.staged, e) : survey.HoldsNew(e.target, e);
      whole = whole && ready;
    }
    if (!survey.ok()) {
      problem = survey.problem();
      return false;
    }
    if (whole) {
      for (const Entry& e : entries) {
        errno = 0;
        // Only the file the commit removes: not one given the name since.
        if (e.remove
                ? survey.Exists(e.target) && survey.HoldsNew(e.target, e) &&
                      !disk.Remove(e.target)
                : survey.Exists(e.staged) && !disk.Rename(e.staged, e.target)) {
          problem = e.target + ": " + SaveFailureWords(errno);
          return false;
        }
        if (!survey.ok()) {
          problem = survey.problem();
          return false;
        }
      }
      errno = 0;
      if (!SyncDirectories(entries)) {
        problem = std::string(".: ") + SaveFailureWords(errno);
        return false;
      }
    } else if (!PutBackOldFiles(entries, problem)) {
      return false;
    }
    errno = 0;
    if (!RemoveRecord()) {
      problem = std::string(kCommitRecordName) + ": " + SaveFailureWords(errno);
      return false;
    }
    RemoveStagedAndBackups(entries);
  } else if (!survey.ok()) {
    problem = survey.problem();
    return false;
  }
  // Staged files and backups of a run that died before its record was in
  // place: the targets were never touched.
  std::vector<std::string> leftovers;
  std::vector<std::string> dirs = {"."};
  dirs.insert(dirs.end(), kCommitSubdirectories.begin(),
              kCommitSubdirectories.end());
  for (const std::string& dir : dirs) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
      std::string name;
      if (Utf8OfName(it->path().filename(), name) && IsCommitLeftover(name))
        leftovers.push_back(dir == "." ? name : dir + "/" + name);
    }
  }
  for (const std::string& name : leftovers) disk.Remove(name);
  // A subdirectory made for a commit that a killed run never wrote into
  // (or that holds nothing any more) is not left in the game directory.
  for (const char* dir : kCommitSubdirectories) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(dir, ec)) && fs::is_empty(dir, ec))
      fs::remove(dir, ec);
  }
  return true;
}

}  // namespace vokra
