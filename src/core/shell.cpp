/*
 * Keeps the single shell state that callers share and reset.
 */
#include "core/shell.h"

#include "core/errors.h"

namespace vokra {

namespace {

ShellState g_shell;

}  // namespace

ShellState& Shell() { return g_shell; }

void ResetShellState() {
  g_shell = ShellState{};
  g_shell.modes = RegisteredModes();
  ClearInitErrorText();
}

// A reset nulls this pointer, so set it before calling.
platform::Platform& Platform() { return *g_shell.platform; }

}  // namespace vokra
