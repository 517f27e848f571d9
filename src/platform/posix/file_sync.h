// Making a written file durable before it replaces another.
#pragma once

#include <cstdio>

namespace vokra::platform {

// Pushes the file's written data to the disk; true on success.
bool SyncFileDurably(std::FILE* file);

}  // namespace vokra::platform
