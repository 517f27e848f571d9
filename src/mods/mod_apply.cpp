#include "mods/mod_apply.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

#include "base/shown_text.h"
#include "base/strings.h"

namespace vokra::mods {

namespace {

// A mod's name or version, from its package, as the user may be shown it.
std::string Shown(const std::string& text) { return ShownText(text, false); }

// Any count but 1 takes the plural, 0 included.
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
    // The word "and" goes before the last name only when the list is shown in full. Three ids read
    // "a, b and c", while five read "a, b, c and 2 more".
    if (i > 0) out += i + 1 == ids.size() ? " and " : ", ";
    out += ids[i].Words();
  }
  if (ids.size() > shown)
    out += " and " + std::to_string(ids.size() - shown) + " more";
  return out;
}

// An item's bytes in the game as a plan sees it (an upgrade: with the old
// version out), or nullptr when the game has no such item.
using Bytes = const std::vector<uint8_t>*;
using View = std::function<Bytes(const ItemId&)>;

// Whether the game's sprite files are mostly not the ones the package was
// made from: more than half of the sprites it does not change differ too.
bool AnotherVersion(const View& game, const Package& package) {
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
      const Bytes now = game(id);
      ++compared;
      if (now == nullptr ||
          ShortHashOf(*now) != hashes[static_cast<size_t>(place)])
        ++differ;
    }
  }
  return compared > 0 && differ * 2 > compared;
}

// Why items are not what a package was made from: the game lacks them, the
// game is another version, or they were changed (cause: by whom).
enum class Why { kLacking, kOtherVersion, kChanged };

// The cause is used only for kChanged, where it ends the sentence after "was" or "were". It
// therefore has to begin like "changed by an edit".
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
  // The day belongs to the whole file the item lives in, so a later save of another sprite in that
  // file moves it too. For a pitch it is the layout file's day.
  const std::string day = dir.WrittenOn(game.FileOf(id));
  return day.empty() ? "by an edit" : "by an edit saved on " + day;
}

// A mod's name and version as the user knows it: "Blue Kits 1.1".
std::string Named(const std::string& name, const std::string& version) {
  // Appended, not added: MinGW's optimiser warns of an overlap that a
  // sum of a temporary and a literal cannot have.
  std::string out = Shown(name);
  if (!version.empty()) out.append(" ").append(Shown(version));
  return out;
}

// Why the mod at index cannot be taken out, or "": a mod on top of it, or
// on it, or (unless force) an item changed since.
std::string RemoveBlocker(const GameDirectory& dir, const GameItems& game,
                          const ModRecord& record, size_t index, bool force) {
  const AppliedMod& mod = record.mods()[index];
  for (size_t later = index + 1; later < record.mods().size(); ++later) {
    const AppliedEntry& other = record.mods()[later].entry;
    for (const auto* names : {&other.over, &other.on})
      for (const std::string& under : *names)
        if (CompareNoCase(under.c_str(), mod.entry.name.c_str()) == 0)
          return "the mod '" + Shown(other.name) + "' was applied " +
                 (names == &other.over ? "over" : "on") + " '" +
                 Shown(mod.entry.name) + "': remove '" + Shown(other.name) +
                 "' first";
  }
  if (force) return "";
  std::vector<ItemId> changed;
  std::string when;
  for (size_t i = 0; i < mod.ids.size(); ++i) {
    const Item* now = game.Find(mod.ids[i]);
    if (now == nullptr || HashOf(now->bytes) != mod.manifest.items[i].after) {
      changed.push_back(mod.ids[i]);
      if (when.empty() && now != nullptr)
        when = EditWords(dir, game, mod.ids[i]);
    }
  }
  if (changed.empty()) return "";
  return Listed(changed) + (changed.size() == 1 ? " was" : " were") +
         " changed since the mod '" + Shown(mod.entry.name) + "' was applied" +
         (when.empty() ? "" : ", " + when);
}

// Whether before is what the item held under one of the applied mods that
// changed it (the original's bytes, or a lower mod's output): a package
// made from any of them may go on top of the mods over it.
bool MadeFromStack(const ModRecord& record, const ItemId& id,
                   const ItemHash& before) {
  for (const AppliedMod& mod : record.mods())
    for (size_t i = 0; i < mod.ids.size(); ++i)
      if (mod.ids[i].Key() == id.Key() &&
          mod.manifest.items[i].before == before)
        return true;
  return false;
}

}  // namespace

std::string QuotedNames(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i)
    out += std::string(i == 0                  ? ""
                       : i + 1 == names.size() ? " and "
                                               : ", ") +
           "'" + Shown(names[i]) + "'";
  return out;
}

bool SamePackage(const Manifest& applied, const Manifest& package) {
  auto items = [](const Manifest& m) {
    std::set<std::string> out;
    for (const ManifestItem& i : m.items)
      out.insert(i.kind + '\n' + i.file + '\n' + std::to_string(i.place) +
                 '\n' + i.before.sha256 + '\n' + i.after.sha256);
    return out;
  };
  return items(applied) == items(package);
}

int CompareVersions(const std::string& a, const std::string& b) {
  auto numbers = [](const std::string& v, std::vector<uint64_t>& out) {
    out.clear();
    std::string part;
    for (size_t i = 0; i <= v.size(); ++i) {
      if (i == v.size() || v[i] == '.') {
        // Empty parts, or too long to hold: not a dotted number.
        if (part.empty() || part.size() > 18) return false;
        out.push_back(std::stoull(part));
        part.clear();
      } else if (v[i] >= '0' && v[i] <= '9') {
        part += v[i];
      } else {
        return false;
      }
    }
    return true;
  };
  std::vector<uint64_t> x, y;
  if (numbers(a, x) && numbers(b, y)) {
    // "1.0" is "1": missing parts are nought.
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
      const uint64_t p = i < x.size() ? x[i] : 0, q = i < y.size() ? y[i] : 0;
      if (p != q) return p < q ? -1 : 1;
    }
    return 0;
  }
  return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

bool PlanApply(const GameDirectory& dir, const GameItems& game,
               const ModRecord& applied, const Package& package, bool over,
               const std::string& now, ModChange& change, std::string& error,
               bool downgrade) {
  const Manifest& m = package.manifest;
  // An upgrade: planned against the game as it would be with the old
  // version out, and recorded in its place.
  const int same = applied.IndexOf(m.name);
  const AppliedMod* old = nullptr;
  ModRecord without;
  std::map<std::string, size_t> oldItems;  // by key, its place in old
  if (same >= 0) {
    old = &applied.mods()[static_cast<size_t>(same)];
    const int order = CompareVersions(m.version, old->entry.version);
    if (order == 0) {
      error =
          Named(old->entry.name, old->entry.version) +
          (SamePackage(old->manifest, m)
               ? " is applied already (vokra mod list)"
               : " is applied already, from another package of that "
                 "name and version, which changes other items or makes "
                 "other bytes: vokra mod remove \"" +
                     Shown(old->entry.name) + "\" takes that one out first");
      return false;
    }
    if (order < 0 && !downgrade) {
      error = Named(m.name, m.version) + " is older than the applied " +
              Named(old->entry.name, old->entry.version) +
              ": --downgrade puts it in all the same";
      return false;
    }
    if (const std::string blocker =
            RemoveBlocker(dir, game, applied, static_cast<size_t>(same), false);
        !blocker.empty()) {
      error = Named(old->entry.name, old->entry.version) +
              " cannot be replaced: " + blocker;
      return false;
    }
    without = applied.Without(static_cast<size_t>(same));
    for (size_t i = 0; i < old->ids.size(); ++i)
      oldItems[old->ids[i].Key()] = i;
  }
  const ModRecord& record = old != nullptr ? without : applied;
  const View view = [&](const ItemId& id) -> Bytes {
    if (const auto it = oldItems.find(id.Key()); it != oldItems.end())
      return &old->replaced[it->second].bytes;
    const Item* item = game.Find(id);
    return item == nullptr ? nullptr : &item->bytes;
  };

  // The game holds what this mod makes while no record says so: applied,
  // and its record lost since. Applying it again would record the mod's
  // own bytes as what it replaced.
  bool holdsAfter = old == nullptr && !package.items.empty();
  for (size_t i = 0; holdsAfter && i < package.items.size(); ++i) {
    const Bytes b = view(package.items[i].id);
    holdsAfter = b != nullptr && record.TopOf(package.items[i].id) < 0 &&
                 HashOf(*b) == m.items[i].after;
  }
  if (holdsAfter) {
    error = "the game already holds what '" + Shown(m.name) + "'" +
            (m.version.empty() ? "" : " " + Shown(m.version)) +
            " makes, but its record in " + kRecordDirectory +
            "/ is gone: it cannot be taken out (put " + kRecordDirectory +
            "/ back from a copy to take it out)";
    return false;
  }

  const bool otherVersion = AnotherVersion(view, package);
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
  auto note = [](std::vector<std::string>& names, const std::string& name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  };
  std::vector<std::string> overNames, onNames;
  for (size_t i = 0; i < package.items.size(); ++i) {
    const ItemId& id = package.items[i].id;
    const Bytes current = view(id);
    if (current == nullptr) {
      refuse(Why::kLacking, "", id);
      continue;
    }
    const ItemHash hash = HashOf(*current);
    size_t at = 0;
    const int top = record.TopOf(id, &at);
    if (top >= 0) {
      const AppliedMod& other = record.mods()[static_cast<size_t>(top)];
      const ManifestItem& theirs = other.manifest.items[at];
      if (hash != theirs.after) {
        refuse(Why::kChanged,
               "changed since the mod '" + Shown(other.entry.name) + "' " +
                   EditWords(dir, game, id),
               id);
      } else if (hash == m.items[i].before) {
        // Made from that mod's output: on it.
        note(onNames, other.entry.name);
      } else if (!over) {
        conflicts[top].push_back(id);
      } else if (!MadeFromStack(record, id, m.items[i].before)) {
        refuse(Why::kOtherVersion, "", id);
      } else {
        note(overNames, other.entry.name);
        auto it = std::find_if(change.over.begin(), change.over.end(),
                               [&](const ModChange::OnTop& o) {
                                 return o.mod == other.entry.name;
                               });
        if (it == change.over.end())
          it = change.over.insert(change.over.end(), {other.entry.name, {}});
        it->ids.push_back(id);
      }
      continue;
    }
    if (hash == m.items[i].before) continue;
    // This very mod's output, applied before and its record lost since: no
    // edit of anyone's.
    if (hash == m.items[i].after && old == nullptr) {
      refuse(Why::kChanged,
             "made by this mod already, and its record in " +
                 std::string(kRecordDirectory) + "/ is gone",
             id);
      continue;
    }
    if (otherVersion)
      refuse(Why::kOtherVersion, "", id);
    else
      refuse(Why::kChanged, "changed " + EditWords(dir, game, id), id);
  }
  // Made on mods this game lacks: that, not an edit or another version of
  // the game, is why its items differ.
  std::vector<std::string> lacking;
  for (const std::string& name : m.madeOn)
    if (record.IndexOf(name) < 0 && CompareNoCase(name.c_str(), m.name.c_str()))
      lacking.push_back(name);
  if (!wrong.empty() && !lacking.empty()) {
    const std::string names = QuotedNames(lacking);
    const bool one = lacking.size() == 1;
    error = "it is made on the mod" + std::string(one ? " " : "s ") + names +
            ", which " + (one ? "is" : "are") +
            " not applied to this game: apply " + (one ? "it" : "them") +
            " first, then this one";
    return false;
  }
  if (!wrong.empty() || !conflicts.empty()) {
    change.over.clear();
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
  // An upgrade keeps the old version's record file, written over.
  const std::string recordName =
      old != nullptr
          ? old->recordFile.substr(std::string(kRecordDirectory).size() + 1)
          : record.FreeRecordName(m.name);
  mod.entry = {m.name, m.version, recordName, now, overNames, onNames};
  mod.manifest = m;
  mod.manifestText = package.manifestText;
  // What the new version changes, and what the old one changed and the
  // new one does not, put back.
  std::vector<Item> writes;
  std::set<std::string> changes;
  for (const Item& item : package.items) {
    mod.ids.push_back(item.id);
    // The first version's replaced bytes stay: removing gives the original.
    mod.replaced.push_back({item.id, *view(item.id)});
    changes.insert(item.id.Key());
  }
  if (old != nullptr)
    for (const Item& r : old->replaced)
      if (!changes.count(r.id.Key())) writes.push_back(r);
  writes.insert(writes.end(), package.items.begin(), package.items.end());
  if (!game.Rebuild(writes, change.writes, error)) return false;
  for (auto& w : record.WithAdded(mod)) change.writes.push_back(std::move(w));
  change.on = onNames;
  std::vector<ItemId> ids = mod.ids;
  change.said = (old != nullptr ? Named(m.name, old->entry.version) + " -> " +
                                      (m.version.empty() ? "(no version)"
                                                         : Shown(m.version))
                                : Named(m.name, m.version)) +
                ": " + ItemsSummary(ids);
  if (!overNames.empty()) {
    change.said += " (over";
    for (size_t i = 0; i < overNames.size(); ++i)
      change.said += (i ? ", '" : " '") + Shown(overNames[i]) + "'";
    change.said += ")";
  }
  if (!onNames.empty()) {
    change.said += " (on";
    for (size_t i = 0; i < onNames.size(); ++i)
      change.said += (i ? ", '" : " '") + Shown(onNames[i]) + "'";
    change.said += ")";
  }
  return true;
}

bool PlanRemove(const GameDirectory& dir, const GameItems& game,
                const ModRecord& record, const std::string& name, bool force,
                ModChange& change, std::string& error,
                const std::string& forced) {
  const int index = record.IndexOf(name);
  if (index < 0) {
    error = "no mod '" + Shown(name) + "' is applied (vokra mod list)";
    return false;
  }
  const AppliedMod& mod = record.mods()[static_cast<size_t>(index)];
  // A mod on top of it is a refusal whatever force says.
  std::string blocker =
      RemoveBlocker(dir, game, record, static_cast<size_t>(index), true);
  if (blocker.empty() && !force) {
    blocker =
        RemoveBlocker(dir, game, record, static_cast<size_t>(index), false);
    if (!blocker.empty()) blocker += ": " + forced;
  }
  if (!blocker.empty()) {
    error = blocker;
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

// The index mod is used unchecked, so it must be a valid position in the record.
std::vector<ItemStatus> StatusOf(const GameItems& game, const ModRecord& record,
                                 size_t mod) {
  std::vector<ItemStatus> out;
  const AppliedMod& m = record.mods()[mod];
  for (size_t i = 0; i < m.ids.size(); ++i) {
    ItemStatus s{m.ids[i], ItemState::kIntact, ""};
    const int top = record.TopOf(m.ids[i]);
    const Item* now = game.Find(m.ids[i]);
    // An item covered by another mod is reported as under it without looking at its bytes, which
    // are expected to be that mod's. Only when this mod is on top does a different hash, or a
    // missing item, mean it was changed.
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
