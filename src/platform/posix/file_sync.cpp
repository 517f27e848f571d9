/*
 * Stdio's buffer is flushed first, because fsync covers only data the kernel holds.
 */
#include "platform/posix/file_sync.h"

#include <unistd.h>

namespace vokra::platform {

bool SyncFileDurably(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

}  // namespace vokra::platform
