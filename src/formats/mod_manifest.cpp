/*
 * Turns a mod's manifest and the list of applied mods into JSON text and back. A manifest is read
 * in two passes: ManifestReader sorts the parser's events into ManifestFields without judging
 * them, then ManifestFromJson checks those fields with a Checker and moves their values into the
 * Manifest. The applied list is parsed into a document instead, whose values FieldOf turns into
 * the same Field, so both share one set of checks. Both readers clear their output first and fill
 * it as they go, so it counts only when they return true.
 */
#include "formats/mod_manifest.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <tuple>

namespace vokra {

namespace {

// Written in the order of its fields, for people reading it; read into
// the plain kind, which is faster to build.
using Json = nlohmann::ordered_json;
using ReadJson = nlohmann::json;

// Differs from kManifestFormat, so a manifest read as the list of applied mods is refused by its
// format field, and the other way round.
constexpr const char* kAppliedFormat = "vokra-mods";

// Capitals are refused too: ItemHash compares its hashes as texts, so one hash must have one
// spelling.
bool IsHex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Each inner pair starts with a text, which makes the library build an object here and not an
// array of arrays.
Json HashJson(const ItemHash& h) {
  return Json{{"sha256", h.sha256}, {"size", h.size}};
}

// A manifest of a few hundred items is read as it is parsed, into just the
// fields it has, rather than into a whole document first (three times as
// fast); the fields are then checked as a document's would be, in the same
// order and with the same words.

// One field as read: what kind of value it was, and its value where it is
// a text or an integer.
struct Field {
  // kMissing is a field that was not in the text; a null that was there is kOther, so even an
  // optional field is refused when it is null.
  enum class Kind { kMissing, kText, kInteger, kObject, kArray, kOther };
  Kind kind = Kind::kMissing;
  std::string text;
  int64_t number = 0;
  // Tells a number too large for int64_t, kept as 0, from a real 0.
  bool fits = true;  // an integer within int64_t
};

// self is the value found under "before" or "after" itself; sha256 and size are filled only when
// that value is an object.
struct HashFields {
  Field self, sha256, size;
};

// self records what the list element was, so that an element that is no object still takes its
// place and gets reported by its number.
struct ItemFields {
  Field self, kind, file, place, entry, preview;
  HashFields before, after;
};

// A list of texts: one file's hashes in baseSprites, or the names in madeOn. Elements of another
// kind are not stored but clear allTexts, which the later check turns into a refusal.
struct BaseList {
  Field self;
  bool allTexts = true;
  std::vector<std::string> hashes;
};

// The plain Fields hold what kind of value each key had; itemList, base and madeOnList hold the
// contents of the three containers that are read further.
struct ManifestFields {
  Field self, format, formatVersion, name, version, author, description, madeBy,
      items, baseSprites, madeOn;
  std::vector<ItemFields> itemList;
  BaseList madeOnList;
  std::map<std::string, BaseList> base;  // sorted, as a document's keys
};

// The parser's events into ManifestFields. A key given twice keeps its
// last value, as in a document; fields it does not know are passed over.
class ManifestReader : public nlohmann::json_sax<ReadJson> {
 public:
  // The reader keeps a reference, so out must outlive it.
  explicit ManifestReader(ManifestFields& out) : out_(out) {}

  bool null() override { return Scalar(Field::Kind::kOther); }
  bool boolean(bool) override { return Scalar(Field::Kind::kOther); }
  // The parser reports negative integers here and the others through number_unsigned.
  bool number_integer(number_integer_t n) override {
    return Scalar(Field::Kind::kInteger, nullptr, n);
  }
  bool number_unsigned(number_unsigned_t n) override {
    // 9223372036854775807 still fits. One more is stored as 0 with fits false; without that flag
    // the 0 would pass Number's range check as a valid size.
    const bool fits = n <= static_cast<uint64_t>(INT64_MAX);
    return Scalar(Field::Kind::kInteger, nullptr,
                  fits ? static_cast<int64_t>(n) : 0, fits);
  }
  // A number with a fraction or an exponent, such as 5.0, lands here and is later refused where an
  // integer is wanted.
  bool number_float(number_float_t, const string_t&) override {
    return Scalar(Field::Kind::kOther);
  }
  bool string(string_t& s) override { return Scalar(Field::Kind::kText, &s); }
  bool binary(binary_t&) override { return Scalar(Field::Kind::kOther); }
  bool start_object(std::size_t) override { return Open(true); }
  bool start_array(std::size_t) override { return Open(false); }
  // Remembered on the innermost open object until its value arrives, when Target looks it up.
  bool key(string_t& k) override {
    stack_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) override {
    // Returning false ends the parse and makes sax_parse return false, which ManifestFromJson
    // reports as "it is not JSON".
    return false;
  }

 private:
  // What the innermost open container is, and so where its values go. kSkip is one whose contents
  // are ignored, at any depth below it.
  enum class Frame { kTop, kItems, kItem, kHash, kBase, kBaseList, kSkip };
  struct Level {
    Frame frame;
    std::string key;  // of the value that comes next, in an object
  };

  // The field a value in an object frame goes to, or nullptr.
  Field* Target() {
    const Level& l = stack_.back();
    const std::string& k = l.key;
    switch (l.frame) {
      case Frame::kTop: {
        // Goes in step with kNames: fields[i] receives the value of the key kNames[i], so an
        // addition must take the same position in both.
        Field* fields[] = {
            &out_.format,      &out_.formatVersion, &out_.name,   &out_.version,
            &out_.author,      &out_.description,   &out_.madeBy, &out_.items,
            &out_.baseSprites, &out_.madeOn};
        static constexpr const char* kNames[] = {
            "format",      "formatVersion", "name",  "version",     "author",
            "description", "madeBy",        "items", "baseSprites", "madeOn"};
        for (size_t i = 0; i < std::size(kNames); ++i)
          if (k == kNames[i]) return fields[i];
        return nullptr;
      }
      case Frame::kItem: {
        ItemFields& i = out_.itemList.back();
        if (k == "kind") return &i.kind;
        if (k == "file") return &i.file;
        if (k == "place") return &i.place;
        if (k == "entry") return &i.entry;
        if (k == "preview") return &i.preview;
        if (k == "before") return &i.before.self;
        if (k == "after") return &i.after.self;
        return nullptr;
      }
      case Frame::kHash:
        if (k == "sha256") return &hash_->sha256;
        if (k == "size") return &hash_->size;
        return nullptr;
      case Frame::kBase:
        // Not a mere lookup: this makes the file's entry, or empties the one an earlier equal key
        // left, and points list_ at it for the elements that follow. Map entries do not move when
        // others are added, so list_ stays valid.
        list_ = &out_.base[k];
        *list_ = {};
        return &list_->self;
      default:
        return nullptr;
    }
  }

  // Stores a value that is not a container where the innermost frame wants it. It returns true
  // whatever the value, because a wrong kind is for the Checker to report in words, not a reason
  // to stop parsing.
  bool Scalar(Field::Kind kind, string_t* text = nullptr, int64_t number = 0,
              bool fits = true) {
    Field value;
    value.kind = kind;
    if (text != nullptr) value.text = std::move(*text);
    value.number = number;
    value.fits = fits;
    // Nothing is open, so this value is the whole document, as in a text of just 5; the check of
    // self then says it is not an object.
    if (stack_.empty()) {
      out_.self = std::move(value);
      return true;
    }
    switch (stack_.back().frame) {
      case Frame::kItems:
        out_.itemList.emplace_back().self = std::move(value);
        return true;
      case Frame::kBaseList:
        if (kind == Field::Kind::kText)
          list_->hashes.push_back(std::move(value.text));
        else
          list_->allTexts = false;
        return true;
      case Frame::kSkip:
        return true;
      default:
        if (Field* f = Target()) *f = std::move(value);
        return true;
    }
  }

  // Stores the container's kind like a scalar's, then picks the frame for its contents. For
  // "before": {"size": 5} in an item, before.self becomes kObject, hash_ points at before and
  // kHash is pushed; 5 then goes to hash_->size, and Close returns to the item's frame.
  bool Open(bool object) {
    Field container;
    container.kind = object ? Field::Kind::kObject : Field::Kind::kArray;
    // Stays kSkip unless the container is one whose contents are wanted, so a list where an object
    // belongs is noted by its kind but not read.
    Frame next = Frame::kSkip;
    if (stack_.empty()) {
      out_.self = container;
      if (object) next = Frame::kTop;
    } else {
      switch (stack_.back().frame) {
        case Frame::kItems:
          // Added whatever its kind, so that positions in itemList match those in the text.
          out_.itemList.emplace_back().self = container;
          if (object) next = Frame::kItem;
          break;
        case Frame::kBaseList:
          list_->allTexts = false;
          break;
        case Frame::kSkip:
          break;
        default: {
          Field* f = Target();
          if (f == nullptr) break;
          *f = container;
          // Both are taken from the top level before the push below; k refers into stack_ and must
          // not be used after it.
          const Frame from = stack_.back().frame;
          const std::string& k = stack_.back().key;
          if (from == Frame::kTop && k == "items" && !object) {
            // A second "items" replaces the first, so its elements must not be added to the
            // earlier ones.
            out_.itemList.clear();
            next = Frame::kItems;
          } else if (from == Frame::kTop && k == "baseSprites" && object) {
            out_.base.clear();
            next = Frame::kBase;
          } else if (from == Frame::kTop && k == "madeOn" && !object) {
            out_.madeOnList = {};
            list_ = &out_.madeOnList;
            list_->self = container;
            next = Frame::kBaseList;
          } else if (from == Frame::kItem && object &&
                     (k == "before" || k == "after")) {
            // hash_ points into the vector's last item. That holds while it is used, since another
            // item is appended only after this one has closed.
            ItemFields& i = out_.itemList.back();
            hash_ = k == "before" ? &i.before : &i.after;
            *hash_ = {};
            hash_->self = container;
            next = Frame::kHash;
          } else if (from == Frame::kBase && !object) {
            // Target has already pointed list_ at this file's entry.
            next = Frame::kBaseList;
          }
        }
      }
    }
    // Pushed for skipped containers as well, because Close pops one level for every end event.
    stack_.push_back({next, {}});
    return true;
  }

  bool Close() {
    stack_.pop_back();
    return true;
  }

  ManifestFields& out_;
  std::vector<Level> stack_;
  // Set on entering a kHash or kBaseList frame, or by Target, and meaningful only while such a
  // frame is open.
  HashFields* hash_ = nullptr;
  BaseList* list_ = nullptr;
};

// Checking one object's fields as read, the first problem kept in words;
// where says whose fields they are ("item 3 of the manifest"), asked only
// when there is a problem.
class Checker {
 public:
  using Where = std::function<std::string()>;
  // A value that is no object fails at once, so the fields missing from it are not reported
  // instead.
  Checker(const Field& self, Where where) : where_(std::move(where)) {
    if (self.kind != Field::Kind::kObject) Fail("is not an object");
  }
  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

  // Moves the text out of f, so a field can be taken once. A missing optional field leaves out as
  // it was and is no problem.
  void Text(const char* name, Field& f, std::string& out,
            bool required = true) {
    if (!Present(name, f, required)) return;
    if (f.kind != Field::Kind::kText)
      return Fail(std::string(name) + " is not a text");
    // Names are compared and passed on as the system's texts, which end at
    // a NUL: "Mod A\u0000x" would be taken for the mod "Mod A".
    if (f.text.find('\0') != std::string::npos)
      return Fail(std::string(name) + " holds a NUL character");
    out = std::move(f.text);
  }
  // Both limits are allowed; out keeps its value when the check fails.
  void Number(const char* name, const Field& f, int64_t low, int64_t high,
              int64_t& out) {
    if (!Present(name, f, true)) return;
    if (f.kind != Field::Kind::kInteger || !f.fits || f.number < low ||
        f.number > high)
      return Fail(std::string(name) + " is not a number from " +
                  std::to_string(low) + " to " + std::to_string(high));
    out = f.number;
  }
  // A second Checker words the problems one level down, as in "item 3 of the manifest before has
  // no sha256". Its reason already says where, so it is copied as it stands rather than passed
  // through Fail, which would put the place in front again.
  void Hash(const char* name, HashFields& h, ItemHash& out) {
    if (!Present(name, h.self, true)) return;
    Checker c(h.self, [&] { return where_() + " " + name; });
    int64_t size = 0;
    c.Text("sha256", h.sha256, out.sha256);
    c.Number("size", h.size, 0, int64_t{1} << 40, size);
    if (c.ok() && !IsHex64(out.sha256))
      c.Fail("sha256 is not 64 lowercase hex digits");
    // The cast is exact: size is from 0 to 2^40, or still 0 after a failure.
    out.size = static_cast<uint64_t>(size);
    if (!c.ok() && ok()) reason_ = c.reason();
  }
  // Looks only at the kind; the elements are for the caller to check.
  void List(const char* name, const Field& f) {
    if (Present(name, f, true) && f.kind != Field::Kind::kArray)
      Fail(std::string(name) + " is not a list");
  }
  // Later problems are dropped, so the reason names the first one in the order of the checks, not
  // of the text.
  void Fail(const std::string& what) {
    if (ok()) reason_ = where_() + " " + what;
  }

 private:
  // True when there is a value to check. It is false after an earlier problem, which turns the
  // remaining checks into no-ops and lets callers test ok() once at the end.
  bool Present(const char* name, const Field& f, bool required) {
    if (!ok()) return false;
    if (f.kind == Field::Kind::kMissing) {
      if (required) Fail(std::string("has no ") + name);
      return false;
    }
    return true;
  }

  Where where_;
  std::string reason_;
};

// A document's value as the checks take a field: for the list of applied
// mods, which is small enough to read whole.
Field FieldOf(const ReadJson& v) {
  Field f;
  if (v.is_string()) {
    f.kind = Field::Kind::kText;
    f.text = v.get<std::string>();
  } else if (v.is_number_integer()) {
    f.kind = Field::Kind::kInteger;
    // Only an unsigned value can exceed int64_t, so a negative one fits as it is.
    f.fits = v.is_number_unsigned()
                 ? v.get<uint64_t>() <= static_cast<uint64_t>(INT64_MAX)
                 : true;
    f.number = f.fits ? v.get<int64_t>() : 0;
  } else if (v.is_object()) {
    f.kind = Field::Kind::kObject;
  } else if (v.is_array()) {
    f.kind = Field::Kind::kArray;
  } else {
    f.kind = Field::Kind::kOther;
  }
  return f;
}

// An object's field of that name (missing when it has none).
Field FieldOf(const ReadJson& object, const char* name) {
  // Gives a missing field for a value that is no object, so callers can ask before that problem
  // has been reported.
  if (!object.is_object()) return {};
  const auto it = object.find(name);
  return it == object.end() ? Field{} : FieldOf(*it);
}

bool Parse(std::string_view text, ReadJson& out, std::string& reason) {
  // With exceptions turned off, the parser marks bad input by a discarded value.
  out = ReadJson::parse(text, nullptr, false);
  if (out.is_discarded()) {
    reason = "it is not JSON";
    return false;
  }
  return true;
}

}  // namespace

// Optional item fields are left out when empty and read back as empty. The texts must be UTF-8,
// since dump throws on others.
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
  Json j = {{"format", kManifestFormat},
            {"formatVersion", kManifestVersion},
            {"name", m.name},
            {"version", m.version},
            {"author", m.author},
            {"description", m.description},
            {"madeBy", m.madeBy},
            {"items", std::move(items)},
            {"baseSprites", std::move(base)}};
  // An absent madeOn reads back as an empty list, so leaving it out loses nothing.
  if (!m.madeOn.empty()) j["madeOn"] = m.madeOn;
  return j.dump(1) + "\n";
}

bool ManifestFromJson(std::string_view text, Manifest& m, std::string& reason) {
  m = {};
  ManifestFields read;
  // An item takes some 400 bytes of the text.
  read.itemList.reserve(text.size() / 256);
  ManifestReader reader(read);
  if (!ReadJson::sax_parse(text.begin(), text.end(), &reader)) {
    reason = "it is not JSON";
    return false;
  }
  Checker top(read.self, [] { return std::string("the manifest"); });
  std::string format;
  int64_t version = 0;
  top.Text("format", read.format, format);
  if (top.ok() && format != kManifestFormat)
    top.Fail("is not a mod's manifest");
  // The wide range lets a later version through to the next check, so version 2 is answered with
  // the advice to use a newer vokra and not as a bad number.
  top.Number("formatVersion", read.formatVersion, 1, 1000000, version);
  if (top.ok() && version > kManifestVersion)
    top.Fail("is of a later version (" + std::to_string(version) +
             "): a newer vokra reads it");
  top.Text("name", read.name, m.name);
  if (top.ok() && m.name.empty()) top.Fail("has an empty name");
  top.Text("version", read.version, m.version, false);
  top.Text("author", read.author, m.author, false);
  top.Text("description", read.description, m.description, false);
  top.Text("madeBy", read.madeBy, m.madeBy, false);
  top.List("items", read.items);
  // Must come before the items: it settles that "items" is there and is a list, without which an
  // empty itemList would pass for a mod with no items.
  if (!top.ok()) {
    reason = top.reason();
    return false;
  }
  m.items.reserve(read.itemList.size());
  for (size_t k = 0; k < read.itemList.size(); ++k) {
    ItemFields& i = read.itemList[k];
    // Items are counted from 1 in messages: itemList[2] is "item 3 of the manifest".
    Checker f(i.self, [k] {
      return "item " + std::to_string(k + 1) + " of the manifest";
    });
    ManifestItem item;
    int64_t place = 0;
    f.Text("kind", i.kind, item.kind);
    f.Text("file", i.file, item.file, false);
    f.Number("place", i.place, 0, 100000, place);
    f.Hash("before", i.before, item.before);
    f.Hash("after", i.after, item.after);
    f.Text("entry", i.entry, item.entry);
    f.Text("preview", i.preview, item.preview, false);
    if (!f.ok()) {
      reason = f.reason();
      return false;
    }
    // Fits an int, as Number held it to 0 to 100000.
    item.place = static_cast<int>(place);
    m.items.push_back(std::move(item));
  }
  // The field may be absent, but if present it must be right. Its own kind is tested first because
  // base is filled only from an object.
  if (read.baseSprites.kind != Field::Kind::kMissing) {
    if (read.baseSprites.kind != Field::Kind::kObject) {
      reason = "the manifest's baseSprites is not an object";
      return false;
    }
    for (auto& [file, list] : read.base) {
      if (list.self.kind != Field::Kind::kArray) {
        reason = "the manifest's baseSprites of " + file + " is not a list";
        return false;
      }
      if (!list.allTexts) {
        reason = "the manifest's baseSprites of " + file +
                 " holds something other than texts";
        return false;
      }
      m.baseSprites[file] = std::move(list.hashes);
    }
  }
  if (read.madeOn.kind != Field::Kind::kMissing) {
    // The list can come from an earlier "madeOn" that a later value replaced, so the field's kind
    // is tested along with it.
    const BaseList& list = read.madeOnList;
    if (read.madeOn.kind != Field::Kind::kArray || !list.allTexts) {
      reason = "the manifest's madeOn is not a list of names";
      return false;
    }
    for (const std::string& name : list.hashes)
      if (name.empty() || name.find('\0') != std::string::npos) {
        reason = "the manifest's madeOn holds an empty name or a NUL";
        return false;
      }
    m.madeOn = list.hashes;
  }
  return true;
}

// Every field is written, empty or not, unlike in a manifest.
std::string AppliedListToJson(const std::vector<AppliedEntry>& mods) {
  Json list = Json::array();
  for (const AppliedEntry& e : mods)
    list.push_back({{"name", e.name},
                    {"version", e.version},
                    {"record", e.record},
                    {"applied", e.applied},
                    {"over", e.over},
                    {"on", e.on}});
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
  Checker top(FieldOf(j),
              [] { return std::string("the list of applied mods"); });
  std::string format;
  int64_t version = 0;
  // A named copy, because Text moves the text out of the field it is given.
  Field formatField = FieldOf(j, "format");
  top.Text("format", formatField, format);
  if (top.ok() && format != kAppliedFormat) top.Fail("is not such a list");
  // Version 1 is the only one accepted.
  top.Number("formatVersion", FieldOf(j, "formatVersion"), 1, 1, version);
  top.List("mods", FieldOf(j, "mods"));
  if (!top.ok()) {
    reason = top.reason();
    return false;
  }
  // The checks above make sure that "mods" exists and is an array, so at() cannot throw here.
  const ReadJson& list = j.at("mods");
  for (size_t k = 0; k < list.size(); ++k) {
    const ReadJson& item = list[k];
    Checker f(FieldOf(item),
              [k] { return "applied mod " + std::to_string(k + 1); });
    AppliedEntry e;
    for (auto [name, out, required] : {std::tuple{"name", &e.name, true},
                                       {"version", &e.version, false},
                                       {"record", &e.record, true},
                                       {"applied", &e.applied, false}}) {
      Field field = FieldOf(item, name);
      f.Text(name, field, *out, required);
    }
    f.List("over", FieldOf(item, "over"));
    // "on" came later: a record written before it has none.
    const bool hasOn = item.is_object() && item.contains("on");
    if (f.ok() && hasOn) f.List("on", FieldOf(item, "on"));
    for (auto [field, out] : {std::pair{"over", &e.over}, {"on", &e.on}}) {
      // Once f is ok, item is an object with a list under "over", and under "on" if hasOn, which
      // is what at() below relies on.
      if (!f.ok() || (out == &e.on && !hasOn)) continue;
      for (const ReadJson& name : item.at(field)) {
        if (!name.is_string()) {
          f.Fail(std::string(field) + " holds something other than names");
          break;
        }
        out->push_back(name.get<std::string>());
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
