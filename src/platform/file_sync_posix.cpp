/*
 * Flushes the C library's buffer first, since fsync reaches only what the kernel already has.
 */
#include <unistd.h>

#include "platform/file_sync.h"

namespace vokra::platform {

bool SyncFileToDisk(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
  return fsync(fileno(file)) == 0;
}

}  // namespace vokra::platform
