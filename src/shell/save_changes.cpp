#include "pitch/pitch_data.h"
#include "shell/app.h"
#include "shell/messages.h"
#include "sprites/sprite_files.h"

namespace vokra {

// Sprites and pitches are committed together: either every changed file is
// replaced or none is.
int SaveAllChanges() {
  std::vector<PendingWrite> writes = SpriteFilesToSave();
  const std::vector<PendingWrite> pitchWrites = PitchFilesToSave();
  writes.insert(writes.end(), pitchWrites.begin(), pitchWrites.end());
  if (writes.empty()) return 1;
  std::string failed;
  if (!CommitFiles(writes, failed)) {
    ShowMessage(Format("Failed to save %s", failed.c_str()), 1000, 0x24);
    return 0;
  }
  PitchFilesSaved();
  return 1;
}

}  // namespace vokra
