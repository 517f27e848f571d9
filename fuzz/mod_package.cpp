// A mod package as vokra mod apply reads it, on the demo game: any bytes
// are refused with a reason or read as a package that the writer gives back
// the same, and a package read is either applied in plan (the files it
// would write are whole game files again) or refused in words. The seeds
// are packages of a few changed demo items, with the manifest alone as the
// JSON reader's seeds.
#include "mods/mod_package.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/mod_manifest.h"
#include "fuzz_game.h"
#include "mods/mod_apply.h"
#include "mods/mod_record.h"

using namespace vokra;
using namespace vokra::fuzz;
using namespace vokra::mods;

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "mod package harness: %s\n", what);
  std::abort();
}

GameDirectory g_dir(".");
GameItems g_items;

// A package of the first sprite of TEAM1.DAT recoloured, a picture and a
// pitch with bytes changed.
Bytes DemoPackage(const GameItems& items) {
  Package p;
  p.manifest.name = "Seed";
  p.manifest.version = "1";
  for (const Item& i : items.items()) {
    const bool take = (i.id.kind == ItemKind::kSprite &&
                       i.id.file == "TEAM1.DAT" && i.id.place < 2) ||
                      (i.id.kind == ItemKind::kPicture && p.items.size() < 3) ||
                      (i.id.kind == ItemKind::kPitch && i.id.place == 2);
    if (!take) continue;
    Item after = i;
    after.bytes[after.bytes.size() - 1] ^= 0x11;
    ManifestItem m;
    m.kind = i.id.KindName();
    m.file = i.id.file;
    m.place = i.id.place;
    m.before = HashOf(i.bytes);
    m.after = HashOf(after.bytes);
    m.entry = i.id.EntryName();
    p.manifest.items.push_back(m);
    p.items.push_back(after);
  }
  return WritePackage(p);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartGame([] {
    GameDirectory dir(".");
    GameItems items;
    std::string error;
    if (!dir.List(error) || !items.Read(dir, error)) Fail("the demo game");
    return std::vector<Bytes>{DemoPackage(items)};
  });
  std::string error;
  if (!g_dir.List(error) || !g_items.Read(g_dir, error)) Fail("the demo game");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Package package;
  std::string reason;
  if (!ReadPackage(std::span<const uint8_t>(data, size), package, reason)) {
    if (reason.empty()) Fail("a refusal without a reason");
    return 0;
  }
  Package again;
  if (!ReadPackage(WritePackage(package), again, reason))
    Fail("our own package of what was read is refused");
  if (again.items.size() != package.items.size())
    Fail("the items changed on the way back");
  for (size_t i = 0; i < again.items.size(); ++i)
    if (again.items[i].bytes != package.items[i].bytes ||
        again.items[i].id.Key() != package.items[i].id.Key())
      Fail("an item changed on the way back");
  ModRecord none;
  ModChange change;
  std::string error;
  if (!PlanApply(g_dir, g_items, none, package, false, "2026-12-26 00:00",
                 change, error)) {
    if (error.empty()) Fail("an apply refused without a reason");
  } else if (change.writes.empty()) {
    Fail("an apply that writes nothing");
  }
  return 0;
}
