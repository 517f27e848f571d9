// A mod package as vokra mod apply reads it, on the demo game: any bytes
// are refused with a reason or read as a package that the writer gives back
// the same (and the same without its previews), and a package read is
// either applied in plan (the files it would write are whole game files
// again, the same from the game's items of the package alone) or refused
// in words. The seeds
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
  const std::span<const uint8_t> bytes(data, size);
  Package package, forApply;
  std::string reason, applyReason;
  const bool readForApply =
      ReadPackage(bytes, forApply, applyReason, PackagePart::kForApply);
  if (!readForApply && applyReason.empty()) Fail("a refusal without a reason");
  if (!ReadPackage(bytes, package, reason)) {
    if (reason.empty()) Fail("a refusal without a reason");
    return 0;
  }
  // Leaving out the previews changes nothing else.
  if (!readForApply) Fail("a package read whole is refused for applying");
  if (forApply.items.size() != package.items.size() ||
      forApply.manifestText != package.manifestText)
    Fail("the package read for applying differs");
  for (size_t i = 0; i < package.items.size(); ++i)
    if (forApply.items[i].bytes != package.items[i].bytes)
      Fail("an item read for applying differs");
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
  const bool planned = PlanApply(g_dir, g_items, none, package, false,
                                 "2026-12-26 00:00", change, error);
  if (!planned) {
    if (error.empty()) Fail("an apply refused without a reason");
  } else if (change.writes.empty()) {
    Fail("an apply that writes nothing");
  }
  // vokra mod apply reads only the package's items of the game: the plan
  // is the one of the whole game.
  std::vector<ItemId> ids;
  for (const Item& i : package.items) ids.push_back(i.id);
  GameItems some;
  if (!some.Read(g_dir, error, ids)) Fail("the package's items of the game");
  ModChange fromSome;
  std::string someError;
  if (PlanApply(g_dir, some, none, package, false, "2026-12-26 00:00", fromSome,
                someError) != planned ||
      someError != error || fromSome.said != change.said ||
      fromSome.writes.size() != change.writes.size())
    Fail("the plan from the package's items differs");
  for (size_t i = 0; i < change.writes.size(); ++i)
    if (fromSome.writes[i].name != change.writes[i].name ||
        fromSome.writes[i].bytes != change.writes[i].bytes)
      Fail("a file planned from the package's items differs");
  return 0;
}
