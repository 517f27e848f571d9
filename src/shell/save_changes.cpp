#include "shell/messages.h"
#include "sprites/sprite_files.h"

namespace vokra {

int SaveAllChanges() { return SaveSpriteFiles(); }

}  // namespace vokra
