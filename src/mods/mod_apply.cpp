#include "mods/mod_apply.h"

#include <algorithm>
#include <map>
#include <set>

#include "base/shown_text.h"
#include "base/strings.h"

namespace vokra::mods {

namespace {

// A mod's name or version, from its package, as the user may be shown it.
std::string Shown(const std::string& text) { return ShownText(text, false); }

const char* KindWord(const ItemId& id, size_t count) {
  switch (id.kind) {
    case ItemKind::kSprite:
      return count == 1 ? "sprite" : "sprites";
    case ItemKind::kPicture:
      return count == 1 ? "picture" : "pictures";
    case ItemKind::kPitch:
      return count == 1 ? "pitch" : "pitches";
  }
  return "";
}

// "sprite 812 (TEAM1.DAT)", or the first three and how many more.
std::string Listed(const std::vector<ItemId>& ids) {
  std::string out;
  const size_t shown = std::min<size_t>(ids.size(), 3);
  for (size_t i = 0; i < shown; ++i) {
    if (i > 0) out += i + 1 == ids.size() ? " and " : ", ";
    out += ids[i].Words();
  }
  if (ids.size() > shown)
    out += " and " + std::to_string(ids.size() - shown) + " more";
  return out;
}

// Whether the game's sprite files are mostly not the ones the package was
// made from: more than half of the sprites it does not change differ too.
bool AnotherVersion(const GameItems& game, const Package& package) {
  size_t differ = 0, compared = 0;
  std::set<std::string> changed;
  for (const Item& i : package.items) changed.insert(i.id.Key());
  for (const auto& [file, hashes] : package.manifest.baseSprites) {
    const SpriteDataFile* f = FindSpriteDataFile(file);
    if (f == nullptr) continue;
    if (hashes.size() != static_cast<size_t>(f->count)) return true;
    for (int place = 0; place < f->count; ++place) {
      const ItemId id{ItemKind::kSprite, f->name, place};
      if (changed.count(id.Key())) continue;
      const Item* now = game.Find(id);
      ++compared;
      if (now == nullptr ||
          ShortHashOf(now->bytes) != hashes[static_cast<size_t>(place)])
        ++differ;
    }
  }
  return compared > 0 && differ * 2 > compared;
}

// Why items are not what a package was made from: the game lacks them, the
// game is another version, or they were changed (cause: by whom).
enum class Why { kLacking, kOtherVersion, kChanged };

std::string WrongBase(Why why, const std::string& cause,
                      const std::vector<ItemId>& ids) {
  const bool one = ids.size() == 1;
  if (why == Why::kLacking)
    return "this mod changes " + Listed(ids) + ", which this game lacks";
  const std::string start = "this mod was made for a game whose " +
                            Listed(ids) + (one ? " is" : " are") +
                            " different: ";
  if (why == Why::kOtherVersion)
    return start + "the game files are another version";
  return start +
         (one ? std::string("that ") + KindWord(ids[0], 1) + " was "
              : std::string("those items were ")) +
         cause;
}

std::string EditWords(const GameDirectory& dir, const GameItems& game,
                      const ItemId& id) {
  const std::string day = dir.WrittenOn(game.FileOf(id));
  return day.empty() ? "by an edit" : "by an edit saved on " + day;
}

}  // namespace

bool PlanApply(const GameDirectory& dir, const GameItems& game,
               const ModRecord& record, const Package& package, bool over,
               const std::string& now, ModChange& change, std::string& error) {
  const Manifest& m = package.manifest;
  if (record.IndexOf(m.name) >= 0) {
    error =
        "the mod '" + Shown(m.name) + "' is applied already (vokra mod list)";
    return false;
  }
  const bool otherVersion = AnotherVersion(game, package);
  // Each reason with the items it holds for, in the order first met.
  struct Wrong {
    Why why;
    std::string cause;
    std::vector<ItemId> ids;
  };
  std::vector<Wrong> wrong;
  std::map<int, std::vector<ItemId>> conflicts;  // by the mod on top
  auto refuse = [&](Why why, const std::string& cause, const ItemId& id) {
    auto it = std::find_if(wrong.begin(), wrong.end(), [&](const Wrong& w) {
      return w.why == why && w.cause == cause;
    });
    if (it == wrong.end()) {
      wrong.push_back({why, cause, {}});
      it = wrong.end() - 1;
    }
    it->ids.push_back(id);
  };
  std::vector<std::string> overNames;
  for (size_t i = 0; i < package.items.size(); ++i) {
    const ItemId& id = package.items[i].id;
    const Item* current = game.Find(id);
    if (current == nullptr) {
      refuse(Why::kLacking, "", id);
      continue;
    }
    const ItemHash now = HashOf(current->bytes);
    size_t at = 0;
    const int top = record.TopOf(id, &at);
    if (top >= 0) {
      const AppliedMod& other = record.mods()[static_cast<size_t>(top)];
      const ManifestItem& theirs = other.manifest.items[at];
      if (now != theirs.after) {
        refuse(Why::kChanged,
               "changed since the mod '" + Shown(other.entry.name) + "' " +
                   EditWords(dir, game, id),
               id);
      } else if (!over) {
        conflicts[top].push_back(id);
      } else if (theirs.before != m.items[i].before) {
        refuse(Why::kOtherVersion, "", id);
      } else if (std::find(overNames.begin(), overNames.end(),
                           other.entry.name) == overNames.end()) {
        overNames.push_back(other.entry.name);
      }
      continue;
    }
    if (now == m.items[i].before) continue;
    if (otherVersion)
      refuse(Why::kOtherVersion, "", id);
    else
      refuse(Why::kChanged, "changed " + EditWords(dir, game, id), id);
  }
  if (!wrong.empty() || !conflicts.empty()) {
    std::string text;
    for (const Wrong& w : wrong) {
      if (!text.empty()) text += "\n";
      text += WrongBase(w.why, w.cause, w.ids);
    }
    for (const auto& [top, ids] : conflicts) {
      const std::string other =
          Shown(record.mods()[static_cast<size_t>(top)].entry.name);
      const std::string name = Shown(m.name);
      if (!text.empty()) text += "\n";
      text += WrongBase(Why::kChanged,
                        "changed by the mod '" + other + "' (vokra mod list)",
                        ids) +
              "\n'" + name + "' and '" + other + "' both change " +
              Listed(ids) + ": --over puts '" + name + "' on top of '" + other +
              "' for " + (ids.size() == 1 ? "it" : "them");
    }
    error = text;
    return false;
  }

  AppliedMod mod;
  mod.entry = {m.name, m.version, record.FreeRecordName(m.name),
               now,    overNames, {}};
  mod.manifest = m;
  mod.manifestText = package.manifestText;
  for (const Item& item : package.items) {
    mod.ids.push_back(item.id);
    mod.replaced.push_back({item.id, game.Find(item.id)->bytes});
  }
  if (!game.Rebuild(package.items, change.writes, error)) return false;
  for (auto& w : record.WithAdded(mod)) change.writes.push_back(std::move(w));
  std::vector<ItemId> ids = mod.ids;
  change.said = Shown(m.name) +
                (m.version.empty() ? "" : " " + Shown(m.version)) + ": " +
                ItemsSummary(ids);
  if (!overNames.empty()) {
    change.said += " (over";
    for (size_t i = 0; i < overNames.size(); ++i)
      change.said += (i ? ", '" : " '") + Shown(overNames[i]) + "'";
    change.said += ")";
  }
  return true;
}

bool PlanRemove(const GameDirectory& dir, const GameItems& game,
                const ModRecord& record, const std::string& name, bool force,
                ModChange& change, std::string& error) {
  const int index = record.IndexOf(name);
  if (index < 0) {
    error = "no mod '" + Shown(name) + "' is applied (vokra mod list)";
    return false;
  }
  const AppliedMod& mod = record.mods()[static_cast<size_t>(index)];
  for (size_t later = static_cast<size_t>(index) + 1;
       later < record.mods().size(); ++later) {
    const AppliedMod& other = record.mods()[later];
    for (const std::string& under : other.entry.over)
      if (CompareNoCase(under.c_str(), mod.entry.name.c_str()) == 0) {
        error = "the mod '" + Shown(other.entry.name) + "' was applied over '" +
                Shown(mod.entry.name) + "': remove '" +
                Shown(other.entry.name) + "' first";
        return false;
      }
  }
  std::vector<ItemId> changed;
  std::vector<std::string> when;
  for (size_t i = 0; i < mod.ids.size(); ++i) {
    const Item* now = game.Find(mod.ids[i]);
    if (now == nullptr || HashOf(now->bytes) != mod.manifest.items[i].after) {
      changed.push_back(mod.ids[i]);
      if (when.empty() && now != nullptr)
        when.push_back(EditWords(dir, game, mod.ids[i]));
    }
  }
  if (!changed.empty() && !force) {
    error = Listed(changed) + (changed.size() == 1 ? " was" : " were") +
            " changed since the mod '" + Shown(mod.entry.name) +
            "' was applied" + (when.empty() ? "" : ", " + when[0]) +
            ": --force puts back what the mod replaced all the same";
    return false;
  }
  if (!game.Rebuild(mod.replaced, change.writes, error)) return false;
  record.WithRemoved(static_cast<size_t>(index), change.writes,
                     change.removals);
  std::vector<ItemId> ids = mod.ids;
  change.said =
      "removed " + Shown(mod.entry.name) +
      (mod.entry.version.empty() ? "" : " " + Shown(mod.entry.version)) + ": " +
      ItemsSummary(ids) + " as before";
  return true;
}

std::vector<ItemStatus> StatusOf(const GameItems& game, const ModRecord& record,
                                 size_t mod) {
  std::vector<ItemStatus> out;
  const AppliedMod& m = record.mods()[mod];
  for (size_t i = 0; i < m.ids.size(); ++i) {
    ItemStatus s{m.ids[i], ItemState::kIntact, ""};
    const int top = record.TopOf(m.ids[i]);
    const Item* now = game.Find(m.ids[i]);
    if (top >= 0 && static_cast<size_t>(top) != mod) {
      s.state = ItemState::kUnder;
      s.by = record.mods()[static_cast<size_t>(top)].entry.name;
    } else if (now == nullptr ||
               HashOf(now->bytes) != m.manifest.items[i].after) {
      s.state = ItemState::kChanged;
    }
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace vokra::mods
