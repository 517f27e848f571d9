/*
 * Holds the one table of mode records: do-nothing operations at first, then whatever RegisterModes
 * last stored.
 */
#include "core/mode.h"

namespace vokra {

namespace {
// Made on first use, so that a registration from a static initializer
// elsewhere cannot run before it.
std::array<EditorMode, kModeCount>& Registered() {
  static std::array<EditorMode, kModeCount> table = [] {
    std::array<EditorMode, kModeCount> t{};
    // The braces set the first ten fields; the hooks after them take their member initializers, so
    // every function pointer can be called before a registration.
    for (EditorMode& m : t)
      m = {NoInit, NoEnter, NoLeave, NoKey, NoDraw, StandardPaletteOp,
           "",     "",      0,       0};
    return t;
  }();
  return table;
}
}  // namespace

bool NoInit() { return true; }
void NoEnter(int) {}
void NoLeave(int) {}
bool NoKey(uint32_t, uint32_t) { return false; }
void NoKeyUp(uint32_t, uint32_t) {}
void NoHook() {}
void NoMessage(uint32_t, uintptr_t, intptr_t) {}
int NoTextColour() { return -1; }
uint8_t* NoDraw(uint8_t* frame, int) { return frame; }
const GamePalette* StandardPaletteOp() { return &StandardPalette; }
bool NoOwnsFile(const std::string&) { return false; }
void NoImportFile(const std::string&) {}

// Copies all six records over the table, so a reference obtained earlier from RegisteredModes
// shows the new ones.
void RegisterModes(const std::array<EditorMode, kModeCount>& modes) {
  Registered() = modes;
}

const std::array<EditorMode, kModeCount>& RegisteredModes() {
  return Registered();
}

}  // namespace vokra
