#include "base/copy_block.h"

#include <algorithm>
#include <cstring>

namespace vokra {

namespace {
// Read from memory, so that no copy below has a size the compiler can see.
volatile size_t copyPiece = 1024;
}  // namespace

void CopyBlock(void* target, const void* source, size_t bytes) {
  const size_t piece = copyPiece;
  auto* to = static_cast<unsigned char*>(target);
  const auto* from = static_cast<const unsigned char*>(source);
  for (size_t done = 0; done < bytes; done += piece)
    std::memcpy(to + done, from + done, std::min(piece, bytes - done));
}

}  // namespace vokra
