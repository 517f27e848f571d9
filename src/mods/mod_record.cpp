#include "mods/mod_record.h"

#include <map>
#include <string_view>

#include "base/shown_text.h"
#include "base/strings.h"
#include "formats/zip.h"

namespace vokra::mods {

namespace {

constexpr const char* kReplacedPrefix = "replaced/";

std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The manifest's text goes in byte for byte when there is one; otherwise it is made from the
// fields. text refers to whichever of the two strings is filled, so both must outlive entries.
std::vector<uint8_t> RecordFile(const AppliedMod& mod) {
  const std::string manifest =
      mod.manifestText.empty() ? ManifestToJson(mod.manifest) : std::string();
  const std::string& text = manifest.empty() ? mod.manifestText : manifest;
  // The names are finished before an entry refers to one, so no growth of the vector moves them
  // while entries is in use.
  std::vector<std::string> names;
  names.reserve(mod.replaced.size());
  for (const Item& item : mod.replaced)
    names.push_back(kReplacedPrefix + item.id.EntryName());
  std::vector<ZipEntryView> entries;
  entries.push_back(
      {kManifestName,
       {reinterpret_cast<const uint8_t*>(text.data()), text.size()}});
  for (size_t i = 0; i < mod.replaced.size(); ++i)
    entries.push_back({names[i], mod.replaced[i].bytes});
  // Written on every apply and read by this program only: stored, as
  // compressing costs more than the bytes it saves.
  return WriteZip(entries, 0);
}

}  // namespace

bool ModRecord::Read(const GameDirectory& dir, std::string& error) {
  mods_.clear();
  top_.clear();
  listFile_ = kAppliedListName;
  GameDirectory records(dir.path() / kRecordDirectory);
  // Only a record directory that is not there means no mod is applied: one
  // that cannot be read must not be taken for none, or the next apply would
  // write a list without the mods it holds.
  std::error_code ec;
  const auto st = std::filesystem::symlink_status(records.path(), ec);
  if (st.type() == std::filesystem::file_type::not_found) return true;
  if (ec) {
    error = "cannot read " + std::string(kRecordDirectory) + ": " +
            SaveFailureWords(ec.value());
    return false;
  }
  if (!records.List(error)) return false;
  const std::string listName = records.Find("applied.json");
  if (listName.empty()) return true;
  listFile_ = std::string(kRecordDirectory) + "/" + listName;
  std::vector<uint8_t> bytes;
  std::vector<AppliedEntry> list;
  if (!records.Read(listName, bytes, error)) return false;
  if (!AppliedListFromJson(std::string(bytes.begin(), bytes.end()), list,
                           error)) {
    error = std::string(kAppliedListName) + " is damaged: " + error;
    return false;
  }
  for (AppliedEntry& entry : list) {
    AppliedMod mod;
    const std::string where =
        std::string(kRecordDirectory) + "/" + ShownText(entry.record, false);
    const std::string whose = "the record of the mod '" +
                              ShownText(entry.name, false) + "', " + where;
    // Read only under a name that is a plain file on every system: on
    // Windows a device name opens the device.
    if (const std::string problem = FileNameProblem(entry.record);
        !problem.empty()) {
      error = whose + ", " + problem +
              ": rename the file, and its \"record\" in " + kAppliedListName +
              ", to a name such as mod-1.vokramod";
      return false;
    }
    const std::string file = records.Find(entry.record);
    if (file.empty()) {
      error = whose + ", is missing";
      return false;
    }
    std::vector<uint8_t> zip;
    if (!records.Read(file, zip, error)) return false;
    const ZipRead read = ReadZip(zip);
    std::string reason = read.reason;
    const ZipEntry* manifest = nullptr;
    for (const ZipEntry& e : read.entries)
      if (e.name == kManifestName) manifest = &e;
    if (read.ok() && manifest == nullptr) reason = "it has no manifest";
    if (manifest != nullptr &&
        !ManifestFromJson(
            std::string(manifest->data.begin(), manifest->data.end()),
            mod.manifest, reason))
      manifest = nullptr;
    if (!read.ok() || manifest == nullptr) {
      error = whose + ", is damaged: " + reason;
      return false;
    }
    std::map<std::string_view, const ZipEntry*> byName;
    for (const ZipEntry& e : read.entries) byName[e.name] = &e;
    for (const ManifestItem& m : mod.manifest.items) {
      ItemId id;
      const ZipEntry* old = nullptr;
      const auto found = byName.find(kReplacedPrefix + m.entry);
      if (ItemId::FromEntryName(m.entry, id) && found != byName.end())
        old = found->second;
      if (old == nullptr) {
        error = whose + ", is damaged: it lacks what " +
                ShownText(m.entry, false) + " replaced";
        return false;
      }
      mod.ids.push_back(id);
      mod.replaced.push_back({id, old->data});
    }
    mod.recordFile = std::string(kRecordDirectory) + "/" + file;
    mod.entry = std::move(entry);
    // Later mods come later: the last one to change an item is its top.
    for (size_t i = 0; i < mod.ids.size(); ++i)
      top_[mod.ids[i].Key()] = {static_cast<int>(mods_.size()), i};
    mods_.push_back(std::move(mod));
  }
  return true;
}

int ModRecord::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < mods_.size(); ++i)
    if (CompareNoCase(mods_[i].entry.name.c_str(), name.c_str()) == 0)
      return static_cast<int>(i);
  return -1;
}

// If mods 0 and 1 both changed an item, the answer is 1, and item receives its place in mod 1's
// lists. On -1 item is left as it was.
int ModRecord::TopOf(const ItemId& id, size_t* item) const {
  const auto it = top_.find(id.Key());
  if (it == top_.end()) return -1;
  if (item != nullptr) *item = it->second.second;
  return it->second.first;
}

std::vector<GameItems::FileWrite> ModRecord::WithAdded(
    const AppliedMod& mod) const {
  std::vector<AppliedEntry> list;
  for (const AppliedMod& m : mods_) list.push_back(m.entry);
  list.push_back(mod.entry);
  // Moved in: a list of braces would copy the record's bytes once more.
  std::vector<GameItems::FileWrite> writes;
  writes.push_back({std::string(kRecordDirectory) + "/" + mod.entry.record,
                    RecordFile(mod)});
  writes.push_back({listFile_, Bytes(AppliedListToJson(list))});
  return writes;
}

void ModRecord::WithRemoved(size_t index,
                            std::vector<GameItems::FileWrite>& writes,
                            std::vector<std::string>& removals) const {
  std::vector<AppliedEntry> list;
  for (size_t i = 0; i < mods_.size(); ++i)
    if (i != index) list.push_back(mods_[i].entry);
  removals.push_back(mods_[index].recordFile);
  // With the last mod out, the game is left as it was before the first.
  if (list.empty())
    removals.push_back(listFile_);
  else
    writes.push_back({listFile_, Bytes(AppliedListToJson(list))});
}

ModRecord ModRecord::Without(size_t index) const {
  ModRecord out = *this;
  out.mods_.erase(out.mods_.begin() + static_cast<std::ptrdiff_t>(index));
  out.top_.clear();
  for (size_t m = 0; m < out.mods_.size(); ++m)
    for (size_t i = 0; i < out.mods_[m].ids.size(); ++i)
      out.top_[out.mods_[m].ids[i].Key()] = {static_cast<int>(m), i};
  return out;
}

std::string ModRecord::FreeRecordName(const std::string& name) const {
  // Small letters, digits and dashes only, so that no system reads the
  // name otherwise and two names never differ by case alone.
  std::string slug;
  for (char c : name) {
    const char l = AsciiLower(std::string(1, c))[0];
    if ((l >= 'a' && l <= 'z') || (l >= '0' && l <= '9'))
      slug += l;
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
    if (slug.size() >= 40) break;
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) slug = "mod";
  // A device's name ("con", "lpt9") is no file's name on Windows.
  if (!FileNameProblem(slug + ".vokramod").empty()) slug += "-mod";
  for (int n = 1;; ++n) {
    std::string candidate = slug;
    if (n > 1) {
      candidate += '-';
      candidate += std::to_string(n);
    }
    candidate += ".vokramod";
    bool taken = !FileNameProblem(candidate).empty();
    for (const AppliedMod& m : mods_)
      taken |= CompareNoCase(m.entry.record.c_str(), candidate.c_str()) == 0;
    if (!taken) return candidate;
  }
}

}  // namespace vokra::mods
