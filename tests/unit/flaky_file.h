// A game file whose faults a test chooses, as a disk or a network share
// gives them: reads that fail or that find the file ending early, and seeks
// that fail.
#pragma once

#ifndef _WIN32  // a stream with faults of its own needs fopencookie

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/files.h"

namespace vokra::testing {

struct FlakyFile {
  std::vector<uint8_t> bytes;
  size_t reported = 0;  // the length a seek to the end finds
  size_t readable = 0;  // reads stop here: with EIO when fail, else the end
  bool fail = false;
  int failingWhence = -1;  // seeks from there fail with EIO (SEEK_SET, ...)
  size_t pos = 0;

  static ssize_t Read(void* cookie, char* buf, size_t n) {
    auto* f = static_cast<FlakyFile*>(cookie);
    if (f->pos >= f->readable) {
      if (!f->fail) return 0;
      errno = EIO;
      return -1;
    }
    n = std::min(n, f->readable - f->pos);
    std::memcpy(buf, f->bytes.data() + f->pos, n);
    f->pos += n;
    return static_cast<ssize_t>(n);
  }
  static int Seek(void* cookie, off64_t* offset, int whence) {
    auto* f = static_cast<FlakyFile*>(cookie);
    if (whence == f->failingWhence) {
      errno = EIO;
      return -1;
    }
    const auto base = whence == SEEK_SET   ? 0
                      : whence == SEEK_CUR ? static_cast<off64_t>(f->pos)
                                           : static_cast<off64_t>(f->reported);
    f->pos = static_cast<size_t>(base + *offset);
    *offset = static_cast<off64_t>(f->pos);
    return 0;
  }
  GameFile Open() {
    cookie_io_functions_t io{Read, nullptr, Seek, nullptr};
    return GameFile(fopencookie(this, "rb", io));
  }
};

// One fault of a file, for tables of them: reads stop at `readable` (with
// EIO when fail), seeks from failingWhence fail.
struct Fault {
  const char* what;
  size_t readable;
  bool fail;
  int failingWhence;
};

inline FlakyFile WithFault(const std::vector<uint8_t>& bytes, const Fault& f) {
  return FlakyFile{bytes, bytes.size(), f.readable, f.fail, f.failingWhence};
}

}  // namespace vokra::testing

#endif
