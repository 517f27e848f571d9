// Applying a package to a game and taking a mod out again, worked out
// before anything is written: either the whole set of files to replace
// (game files and record together, for one commit) or the reason in words
// a player understands.
#pragma once

#include <string>
#include <vector>

#include "mods/game_directory.h"
#include "mods/game_items.h"
#include "mods/mod_package.h"
#include "mods/mod_record.h"

namespace vokra::mods {

struct ModChange {
  std::vector<GameItems::FileWrite> writes;
  std::string said;  // what was done, for the user
  // Files of the record that the same commit removes.
  std::vector<std::string> removals;
  // An apply's place among the applied mods, for a question before it: the
  // mods it goes on top of (with over) and the items they both change, and
  // the mods it is made on.
  struct OnTop {
    std::string mod;
    std::vector<ItemId> ids;
  };
  std::vector<OnTop> over;
  std::vector<std::string> on;
};

// Every item the package changes must hold what the package was made from;
// an item an applied mod changed is a conflict, unless over (the package
// then goes on top of that mod for those items). now is the local time to
// record ("YYYY-MM-DD HH:MM").
// An item that holds the package's before applies, whether those bytes
// are the original's or an applied mod's output (the new mod is then on
// that mod, which stays while it is applied). A package of the name of an
// applied mod replaces it (an older version only with downgrade), in the
// one commit, as a removal of the old one would be allowed.
bool PlanApply(const GameDirectory& dir, const GameItems& game,
               const ModRecord& record, const Package& package, bool over,
               const std::string& now, ModChange& change, std::string& error,
               bool downgrade = false);

// Mods' names as a sentence lists them: 'Red Kits', 'Blue' and 'Green'.
std::string QuotedNames(const std::vector<std::string>& names);

// Whether a package is the one an applied mod came from: the same items
// made from the same bytes into the same bytes (another package may carry
// the same name and version).
bool SamePackage(const Manifest& applied, const Manifest& package);

// Versions compared as dotted numbers ("1.10" after "1.9", "1.0" as "1")
// when both are such, otherwise as text: below 0, 0 or above 0.
int CompareVersions(const std::string& a, const std::string& b);

// Puts back what the mod replaced, when every item still holds what it
// wrote (unless force) and no mod was applied over it since. forced says,
// after a refusal for an item changed since, how to take it out all the
// same where the one asking cannot give force.
bool PlanRemove(const GameDirectory& dir, const GameItems& game,
                const ModRecord& record, const std::string& name, bool force,
                ModChange& change, std::string& error,
                const std::string& forced =
                    "--force puts back what the mod "
                    "replaced all the same");

// How each item of an applied mod stands now.
enum class ItemState { kIntact, kChanged, kUnder };
struct ItemStatus {
  ItemId id;
  ItemState state = ItemState::kIntact;
  std::string by;  // kUnder: the mod on top of it
};
std::vector<ItemStatus> StatusOf(const GameItems& game, const ModRecord& record,
                                 size_t mod);

}  // namespace vokra::mods
