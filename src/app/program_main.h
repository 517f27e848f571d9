// What every program's main does around everything else: a write past the
// file-size limit fails as a write that the program reports, and an
// exception that nothing below caught ends the program with a message and
// status 1, not with an abort.
#pragma once

#include <cstdio>
#include <exception>
#include <new>

#include "platform/os_services.h"

namespace vokra {

template <typename Body>
int GuardedMain(const char* program, Body&& body) noexcept {
  platform::os::FailWritesPastFileSizeLimit();
  try {
    return body();
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "%s: out of memory\n", program);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: unexpected error: %s\n", program, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unexpected error\n", program);
  }
  return 1;
}

}  // namespace vokra
