#include "formats/mod_manifest.h"

#include <nlohmann/json.hpp>

namespace vokra {

namespace {

// Written in the order of its fields, for people reading it; read into
// the plain kind, which is faster to build.
using Json = nlohmann::ordered_json;
using ReadJson = nlohmann::json;

constexpr const char* kAppliedFormat = "vokra-mods";

bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

Json HashJson(const ItemHash& h) {
  return Json{{"sha256", h.sha256}, {"size", h.size}};
}

// Reading one object's fields, the first problem kept in words.
class Fields {
 public:
  Fields(const ReadJson& object, std::string where)
      : object_(object), where_(std::move(where)) {
    if (!object_.is_object()) Fail("is not an object");
  }
  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

  void Text(const char* name, std::string& out, bool required = true) {
    const ReadJson* v = Get(name, required);
    if (v == nullptr) return;
    if (!v->is_string()) return Fail(std::string(name) + " is not a text");
    out = v->get<std::string>();
  }
  void Number(const char* name, int64_t low, int64_t high, int64_t& out) {
    const ReadJson* v = Get(name, true);
    if (v == nullptr) return;
    if (!v->is_number_integer() || v->get<int64_t>() < low ||
        v->get<int64_t>() > high)
      return Fail(std::string(name) + " is not a number from " +
                  std::to_string(low) + " to " + std::to_string(high));
    out = v->get<int64_t>();
  }
  void Hash(const char* name, ItemHash& out) {
    const ReadJson* v = Get(name, true);
    if (v == nullptr) return;
    Fields h(*v, where_ + " " + name);
    int64_t size = 0;
    h.Text("sha256", out.sha256);
    h.Number("size", 0, int64_t{1} << 40, size);
    if (h.ok() && !IsHex64(out.sha256))
      h.Fail("sha256 is not 64 lowercase hex digits");
    out.size = static_cast<uint64_t>(size);
    if (!h.ok() && ok()) reason_ = h.reason();
  }
  const ReadJson* Array(const char* name) {
    const ReadJson* v = Get(name, true);
    if (v != nullptr && !v->is_array()) {
      Fail(std::string(name) + " is not a list");
      return nullptr;
    }
    return v;
  }
  const ReadJson* Get(const char* name, bool required) {
    if (!ok() || !object_.is_object()) return nullptr;
    const auto it = object_.find(name);
    if (it == object_.end()) {
      if (required) Fail(std::string("has no ") + name);
      return nullptr;
    }
    return &*it;
  }
  void Fail(const std::string& what) {
    if (ok()) reason_ = where_ + " " + what;
  }

 private:
  const ReadJson& object_;
  std::string where_;
  std::string reason_;
};

bool Parse(std::string_view text, ReadJson& out, std::string& reason) {
  out = ReadJson::parse(text, nullptr, false);
  if (out.is_discarded()) {
    reason = "it is not JSON";
    return false;
  }
  return true;
}

}  // namespace

std::string ManifestToJson(const Manifest& m) {
  Json items = Json::array();
  for (const ManifestItem& i : m.items) {
    Json item = {{"kind", i.kind}};
    if (!i.file.empty()) item["file"] = i.file;
    item["place"] = i.place;
    item["before"] = HashJson(i.before);
    item["after"] = HashJson(i.after);
    item["entry"] = i.entry;
    if (!i.preview.empty()) item["preview"] = i.preview;
    items.push_back(std::move(item));
  }
  Json base = Json::object();
  for (const auto& [file, hashes] : m.baseSprites) base[file] = hashes;
  const Json j = {{"format", kManifestFormat},
                  {"formatVersion", kManifestVersion},
                  {"name", m.name},
                  {"version", m.version},
                  {"author", m.author},
                  {"description", m.description},
                  {"madeBy", m.madeBy},
                  {"items", std::move(items)},
                  {"baseSprites", std::move(base)}};
  return j.dump(1) + "\n";
}

bool ManifestFromJson(std::string_view text, Manifest& m, std::string& reason) {
  m = {};
  ReadJson j;
  if (!Parse(text, j, reason)) return false;
  Fields top(j, "the manifest");
  std::string format;
  int64_t version = 0;
  top.Text("format", format);
  if (top.ok() && format != kManifestFormat)
    top.Fail("is not a mod's manifest");
  top.Number("formatVersion", 1, 1000000, version);
  if (top.ok() && version > kManifestVersion)
    top.Fail("is of a later version (" + std::to_string(version) +
             "): a newer vokra reads it");
  top.Text("name", m.name);
  if (top.ok() && m.name.empty()) top.Fail("has an empty name");
  top.Text("version", m.version, false);
  top.Text("author", m.author, false);
  top.Text("description", m.description, false);
  top.Text("madeBy", m.madeBy, false);
  const ReadJson* items = top.Array("items");
  if (!top.ok()) {
    reason = top.reason();
    return false;
  }
  for (size_t k = 0; k < items->size(); ++k) {
    Fields f((*items)[k], "item " + std::to_string(k + 1) + " of the manifest");
    ManifestItem item;
    int64_t place = 0;
    f.Text("kind", item.kind);
    f.Text("file", item.file, false);
    f.Number("place", 0, 100000, place);
    f.Hash("before", item.before);
    f.Hash("after", item.after);
    f.Text("entry", item.entry);
    f.Text("preview", item.preview, false);
    if (!f.ok()) {
      reason = f.reason();
      return false;
    }
    item.place = static_cast<int>(place);
    m.items.push_back(std::move(item));
  }
  if (const ReadJson* base = top.Get("baseSprites", false)) {
    if (!base->is_object()) {
      reason = "the manifest's baseSprites is not an object";
      return false;
    }
    for (const auto& [file, hashes] : base->items()) {
      if (!hashes.is_array()) {
        reason = "the manifest's baseSprites of " + file + " is not a list";
        return false;
      }
      std::vector<std::string>& out = m.baseSprites[file];
      for (const ReadJson& h : hashes) {
        if (!h.is_string()) {
          reason = "the manifest's baseSprites of " + file +
                   " holds something other than texts";
          return false;
        }
        out.push_back(h.get<std::string>());
      }
    }
  }
  return true;
}

std::string AppliedListToJson(const std::vector<AppliedEntry>& mods) {
  Json list = Json::array();
  for (const AppliedEntry& e : mods)
    list.push_back({{"name", e.name},
                    {"version", e.version},
                    {"record", e.record},
                    {"applied", e.applied},
                    {"over", e.over}});
  const Json j = {{"format", kAppliedFormat},
                  {"formatVersion", 1},
                  {"mods", std::move(list)}};
  return j.dump(1) + "\n";
}

bool AppliedListFromJson(std::string_view text, std::vector<AppliedEntry>& mods,
                         std::string& reason) {
  mods.clear();
  ReadJson j;
  if (!Parse(text, j, reason)) return false;
  Fields top(j, "the list of applied mods");
  std::string format;
  int64_t version = 0;
  top.Text("format", format);
  if (top.ok() && format != kAppliedFormat) top.Fail("is not such a list");
  top.Number("formatVersion", 1, 1, version);
  const ReadJson* list = top.Array("mods");
  if (!top.ok()) {
    reason = top.reason();
    return false;
  }
  for (size_t k = 0; k < list->size(); ++k) {
    Fields f((*list)[k], "applied mod " + std::to_string(k + 1));
    AppliedEntry e;
    f.Text("name", e.name);
    f.Text("version", e.version, false);
    f.Text("record", e.record);
    f.Text("applied", e.applied, false);
    if (const ReadJson* over = f.Array("over")) {
      for (const ReadJson& name : *over) {
        if (!name.is_string()) {
          f.Fail("over holds something other than names");
          break;
        }
        e.over.push_back(name.get<std::string>());
      }
    }
    if (!f.ok()) {
      reason = f.reason();
      return false;
    }
    mods.push_back(std::move(e));
  }
  return true;
}

}  // namespace vokra
