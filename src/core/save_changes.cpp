#include "base/strings.h"
#include "core/commit_files.h"
#include "core/messages.h"
#include "core/pitch_data.h"
#include "core/shell.h"
#include "core/sprite_table.h"

namespace vokra {

// Sprites and pitches are committed together: either every changed file is
// replaced or none is.
bool SaveAllChanges() {
  std::vector<PendingWrite> writes = SpriteFilesToSave();
  const std::vector<PendingWrite> pitchWrites = PitchFilesToSave();
  writes.insert(writes.end(), pitchWrites.begin(), pitchWrites.end());
  if (writes.empty()) return true;
  std::string failed, reason;
  if (!CommitWithSpriteFilesClosed(writes, failed, &reason)) {
    // What failed, and under it why, in words.
    ShowMessage(Format("Failed to save %s\n%s", failed.c_str(), reason.c_str()),
                kMessageMs, kCentredMessage);
    return false;
  }
  PitchFilesSaved();
  return true;
}

}  // namespace vokra
