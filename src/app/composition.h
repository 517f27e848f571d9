// The program's composition: the six modes in their slots, F5 to F10.
#pragma once

namespace vokra {

// Registers the editor's mode table; every program and test harness calls
// it before the program starts.
void RegisterEditorModes();

}  // namespace vokra
