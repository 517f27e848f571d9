// Watching the game directory for bitmaps a paint program saves: a poll of
// the directory's listing on the program's own clock (so that the headless
// runner's virtual clock drives it exactly), and the import of every file
// that changed and has then stayed the same long enough to be whole.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vokra {

// How often the listing is read, and how long a file must keep its size
// and modification time before it is read: a file still being written is
// never imported.
inline constexpr uint32_t kWatchPollMs = 100;
inline constexpr uint32_t kWatchSettleMs = 200;

// What a listing tells of a file: a change in either is a change.
struct FileSignature {
  uint64_t size = 0;
  int64_t modified = 0;
  bool operator==(const FileSignature&) const = default;
};

struct ListedFile {
  std::string name;
  FileSignature signature;
};

struct WatchedFiles {
  // Each file as it was when watching began, or when it was last imported
  // or written by the program itself.
  std::map<std::string, FileSignature> known;
  // Files that differ from what is known: their newest signature and the
  // tick when it was first seen.
  struct Change {
    FileSignature signature;
    uint32_t since = 0;
  };
  std::map<std::string, Change> changed;
};

// The rule itself, on a listing and the tick count: the files that changed
// and have since kept their signature for kWatchSettleMs. With ready false
// (a question is open) nothing is due; the changes wait. A due file is known
// from then on; a file missing from the listing is forgotten, so that one
// created again under its name is new.
std::vector<std::string> DueFiles(WatchedFiles& files,
                                  const std::vector<ListedFile>& listing,
                                  uint32_t now, bool ready);

// Ctrl+W and --watch.
void SetWatchAtStart(bool on);
bool WatchAtStart();
bool Watching();
void StartWatching();
void StopWatching();
void ToggleWatching();
// Back to a fresh process's state (the --watch setting is kept).
void ResetFileWatchState();
// A file the program has just written itself (an export), so that it is
// not imported back.
void NoteOwnFileWritten(const std::string& name);

}  // namespace vokra
