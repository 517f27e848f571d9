// Every test runs the program with the editor's own mode table, as the
// programs register it before they start.
#include "app/composition.h"

namespace {
const bool g_modesRegistered = [] {
  vokra::RegisterEditorModes();
  return true;
}();
}  // namespace
