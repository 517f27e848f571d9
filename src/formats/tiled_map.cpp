/*
 * Turns the bytes of an orthogonal Tiled map or tileset into plain structs, and a map back into
 * JSON text. Reading parses without exceptions, then ReadMap checks the header, picks the one tile
 * layer, has its tiles decoded into global ids, and collects tilesets and properties. The small
 * field readers do the type and range checks, and the first failure puts its reason in error and
 * ends the read, so the output may then be partly filled. A map naming an external tileset needs a
 * second call, ReadTiledTileset, to complete that entry.
 */
#include "formats/tiled_map.h"

#include <zlib.h>

#include <array>
#include <nlohmann/json.hpp>

namespace vokra {

namespace {

using Json = nlohmann::ordered_json;

// Tiles and images far beyond anything a pitch needs are refused as such.
constexpr int kMaxSide = 1 << 16;

// Floating-point numbers are refused even when whole, so 16.0 fails where 16 passes. On failure
// value keeps what it held.
bool IntField(const Json& doc, const char* key, int low, int high, int& value,
              std::string& error) {
  const auto it = doc.find(key);
  if (it == doc.end() || !it->is_number_integer()) {
    error = std::string("no whole number \"") + key + "\"";
    return false;
  }
  // Read as 64 bits so that a number too big for int reaches the range check intact instead of
  // being cut to one that might pass.
  const int64_t v = it->get<int64_t>();
  if (v < low || v > high) {
    error = std::string("\"") + key + "\" is " + std::to_string(v) +
            ", not in " + std::to_string(low) + ".." + std::to_string(high);
    return false;
  }
  value = static_cast<int>(v);
  return true;
}

// An optional whole number, its default when the key is missing.
bool OptionalInt(const Json& doc, const char* key, int low, int high,
                 int& value, std::string& error) {
  // Nothing is written for a missing key, so the caller must have put the default in value
  // beforehand. A key that is present with the wrong type is still an error.
  if (!doc.contains(key)) return true;
  return IntField(doc, key, low, high, value, error);
}

// A missing key and a value that is not a string both give "", so callers can't tell them apart
// from an empty string.
std::string StringField(const Json& doc, const char* key) {
  const auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : "";
}

int Base64Value(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard base64, '=' padded or not; line breaks and spaces are skipped.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 3);
  // Only the low have bits of bits are still waiting to be written; older ones above them are
  // shifted out or cut off by the cast to a byte. For "TQ==", T is 19 and Q is 16: bits becomes 19
  // * 64 + 16 = 1232 with 12 bits, and 1232 >> 4 gives the byte 77, leaving 4 bits over.
  uint32_t bits = 0;
  int have = 0;
  bool padded = false;
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      padded = true;
      continue;
    }
    const int v = Base64Value(c);
    // After the first '=' just more '=' or white space may follow.
    if (v < 0 || padded) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out.push_back(static_cast<uint8_t>(bits >> have));
    }
  }
  // Groups of four, three or two characters leave 0, 2 or 4 bits. A lone last character leaves 6,
  // too few for a byte, which means the text was cut.
  return have < 6;
}

// zlib's inflater over one whole stream, ended however reading ends.
struct Inflater {
  // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
  // allocator.
  z_stream z{};
  bool ready = false;
  explicit Inflater(int windowBits) {
    // inflateEnd may run only after this has succeeded, hence the flag.
    ready = inflateInit2(&z, windowBits) == Z_OK;
  }
  ~Inflater() {
    if (ready) inflateEnd(&z);
  }
  // zlib's state belongs to this one z_stream; a copy would end the same state a second time.
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

// Exactly out.size() bytes inflated from a whole zlib (15) or gzip (31)
// stream, and nothing after them.
bool InflateExactly(std::span<const uint8_t> in, int windowBits,
                    std::span<uint8_t> out) {
  Inflater inflater(windowBits);
  if (!inflater.ready) return false;
  z_stream& z = inflater.z;
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  int ret = Z_OK;
  while (ret == Z_OK && z.avail_out > 0) ret = inflate(&z, Z_NO_FLUSH);
  // The output can be full before zlib has read the end marker and checksum. One more call with a
  // single spare byte lets it finish: an exact stream ends with the spare unused, a longer one
  // fills it and is refused. A truncated stream never gets here, as inflate stops with an error
  // while room is left.
  if (ret == Z_OK && z.avail_out == 0) {
    // One byte more must be the end of the stream.
    std::array<uint8_t, 1> extra{};
    z.next_out = extra.data();
    z.avail_out = 1;
    ret = inflate(&z, Z_FINISH);
    return ret == Z_STREAM_END && z.avail_out == 1;
  }
  return ret == Z_STREAM_END && z.avail_out == 0;
}

// Fills gids with count ids, row by row, flip flags included. The caller must have bounded count
// already, since it sets the size of what is allocated here.
bool ReadLayerData(const Json& layer, size_t count, std::vector<uint32_t>& gids,
                   std::string& error) {
  const auto data = layer.find("data");
  if (data == layer.end()) {
    error = "the tile layer has no \"data\"";
    return false;
  }
  gids.assign(count, 0);
  if (data->is_array()) {
    if (data->size() != count) {
      error = "the tile layer has " + std::to_string(data->size()) +
              " tiles, not " + std::to_string(count);
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      const Json& v = (*data)[i];
      if (!v.is_number_unsigned() && !v.is_number_integer()) {
        error = "tile " + std::to_string(i) + " of the layer is no number";
        return false;
      }
      const int64_t gid = v.get<int64_t>();
      // The whole unsigned 32-bit range is allowed because the flags sit in the top bits: tile 1
      // flipped in x is 0x80000001, or 2147483649, which a signed 32-bit int could not hold.
      if (gid < 0 || gid > 0xFFFFFFFFll) {
        error = "tile " + std::to_string(i) + " of the layer is no tile id";
        return false;
      }
      gids[i] = static_cast<uint32_t>(gid);
    }
    return true;
  }
  // Text data without the base64 encoding named is refused too, so ids written as comma-separated
  // text are not read.
  if (!data->is_string() || StringField(layer, "encoding") != "base64") {
    error = "the tile layer's data is neither an array nor base64";
    return false;
  }
  const std::string compression = StringField(layer, "compression");
  std::vector<uint8_t> bytes;
  if (!DecodeBase64(data->get<std::string>(), bytes)) {
    error = "the tile layer's base64 is damaged";
    return false;
  }
  std::vector<uint8_t> raw(count * 4);
  if (compression.empty()) {
    if (bytes.size() != raw.size()) {
      error = "the tile layer holds " + std::to_string(bytes.size() / 4) +
              " tiles, not " + std::to_string(count);
      return false;
    }
    raw = std::move(bytes);
  } else if (compression == "zlib" || compression == "gzip") {
    if (!InflateExactly(bytes, compression == "zlib" ? 15 : 31, raw)) {
      error = "the tile layer's " + compression + " data is damaged or not " +
              std::to_string(count) + " tiles";
      return false;
    }
  } else if (compression == "zstd") {
    error = "save the map with a layer format other than zstd";
    return false;
  } else {
    error = "the tile layer's compression \"" + compression + "\" is unknown";
    return false;
  }
  // Four bytes make an id, lowest first, whatever the machine's own byte order: 05 00 00 80 gives
  // 0x80000005, tile 5 with kTiledFlipX. The casts come before the shifts so that the top byte is
  // not shifted into the sign of an int.
  for (size_t i = 0; i < count; ++i)
    gids[i] = static_cast<uint32_t>(raw[4 * i]) |
              static_cast<uint32_t>(raw[4 * i + 1]) << 8 |
              static_cast<uint32_t>(raw[4 * i + 2]) << 16 |
              static_cast<uint32_t>(raw[4 * i + 3]) << 24;
  return true;
}

// Serves embedded and external tilesets alike, and leaves firstGid and source alone, as those
// belong to the map's entry.
bool ReadTilesetFields(const Json& doc, TiledTileset& t, std::string& error) {
  t.name = StringField(doc, "name");
  t.image = StringField(doc, "image");
  if (t.image.empty()) {
    error = "the tileset has no image (a collection of images is not read)";
    return false;
  }
  // OptionalInt keeps the old value when a key is missing, so a reused tileset would otherwise
  // carry over its former margin and spacing.
  t.margin = t.spacing = 0;
  return IntField(doc, "imagewidth", 1, kMaxSide, t.imageWidth, error) &&
         IntField(doc, "imageheight", 1, kMaxSide, t.imageHeight, error) &&
         IntField(doc, "tilewidth", 1, kMaxSide, t.tileWidth, error) &&
         IntField(doc, "tileheight", 1, kMaxSide, t.tileHeight, error) &&
         IntField(doc, "columns", 1, kMaxSide, t.columns, error) &&
         IntField(doc, "tilecount", 0, kMaxSide * 64, t.tileCount, error) &&
         OptionalInt(doc, "margin", 0, kMaxSide, t.margin, error) &&
         OptionalInt(doc, "spacing", 0, kMaxSide, t.spacing, error);
}

bool ReadMap(const Json& doc, TiledMap& map, std::string& error) {
  if (!doc.is_object() || StringField(doc, "type") != "map") {
    error = "this is no Tiled map";
    return false;
  }
  if (StringField(doc, "orientation") != "orthogonal") {
    error = "the map is not orthogonal";
    return false;
  }
  // contains must come first: on a const Json, operator[] may not be given a missing key. A map
  // without the field counts as finite.
  if (doc.contains("infinite") && doc["infinite"].is_boolean() &&
      doc["infinite"].get<bool>()) {
    error = "the map is infinite: make it a map of fixed size";
    return false;
  }
  if (!IntField(doc, "width", 1, kMaxSide, map.width, error) ||
      !IntField(doc, "height", 1, kMaxSide, map.height, error) ||
      !IntField(doc, "tilewidth", 1, kMaxSide, map.tileWidth, error) ||
      !IntField(doc, "tileheight", 1, kMaxSide, map.tileHeight, error))
    return false;
  // Each side may be 65536, and their product, 2^32, overflows an int. The limit lets 1024 x 1024
  // through and refuses 1025 x 1024, before ReadLayerData allocates.
  const int64_t tiles = int64_t{map.width} * map.height;
  if (tiles > kTiledMaxTiles) {
    error = "the map is too large";
    return false;
  }
  const auto layers = doc.find("layers");
  if (layers == doc.end() || !layers->is_array()) {
    error = "the map has no layers";
    return false;
  }
  const Json* tileLayer = nullptr;
  for (const Json& layer : *layers) {
    if (!layer.is_object()) continue;
    const std::string type = StringField(layer, "type");
    // Layers inside a group are not searched, so skipping it could miss a tile layer. Object and
    // image layers are simply passed over below.
    if (type == "group") {
      error = "the map has a group of layers: keep the one tile layer alone";
      return false;
    }
    if (type != "tilelayer") continue;
    if (tileLayer) {
      error = "the map has more than one tile layer: merge them into one";
      return false;
    }
    tileLayer = &layer;
  }
  if (!tileLayer) {
    error = "the map has no tile layer";
    return false;
  }
  int layerWidth = 0, layerHeight = 0;
  if (!IntField(*tileLayer, "width", 1, kMaxSide, layerWidth, error) ||
      !IntField(*tileLayer, "height", 1, kMaxSide, layerHeight, error))
    return false;
  // The tile count passed to ReadLayerData comes from the map's size, so rows would be misread if
  // the layer's differed.
  if (layerWidth != map.width || layerHeight != map.height) {
    error = "the tile layer is not the size of the map";
    return false;
  }
  map.layerName = StringField(*tileLayer, "name");
  if (!ReadLayerData(*tileLayer, static_cast<size_t>(tiles), map.gids, error))
    return false;

  const auto tilesets = doc.find("tilesets");
  map.tilesets.clear();
  if (tilesets != doc.end() && tilesets->is_array()) {
    for (const Json& ts : *tilesets) {
      if (!ts.is_object()) {
        error = "a tileset of the map is no object";
        return false;
      }
      TiledTileset t;
      int firstGid = 0;
      // The upper bound keeps the four flag bits clear in a first id.
      if (!IntField(ts, "firstgid", 1, 0x0FFFFFFF, firstGid, error))
        return false;
      t.firstGid = static_cast<uint32_t>(firstGid);
      t.source = StringField(ts, "source");
      // With a source, just firstGid and source are set here; the rest keeps its defaults until
      // ReadTiledTileset reads the named file.
      if (t.source.empty() && !ReadTilesetFields(ts, t, error)) return false;
      map.tilesets.push_back(std::move(t));
    }
  }
  // Properties of other types, such as booleans and fractions, are dropped without an error.
  map.properties.clear();
  const auto props = doc.find("properties");
  if (props != doc.end() && props->is_array()) {
    for (const Json& p : *props)
      // Text, or a whole number (Tiled's int property) in its digits.
      if (p.is_object() && p.contains("value") && p["value"].is_string())
        map.properties.push_back(
            {StringField(p, "name"), p["value"].get<std::string>()});
      else if (p.is_object() && p.contains("value") &&
               p["value"].is_number_integer())
        map.properties.push_back({StringField(p, "name"),
                                  std::to_string(p["value"].get<int64_t>())});
  }
  return true;
}

}  // namespace

std::string TiledMap::Property(const std::string& name) const {
  // With duplicate names the first one wins.
  for (const TiledProperty& p : properties)
    if (p.name == name) return p.value;
  return "";
}

bool ReadTiledMap(std::span<const uint8_t> json, TiledMap& map,
                  std::string& error) {
  // Clears what an earlier read left in map, even if this one fails.
  map = TiledMap{};
  const Json doc = Json::parse(json.begin(), json.end(), nullptr,
                               /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    error = "the map is not valid JSON";
    return false;
  }
  return ReadMap(doc, map, error);
}

bool ReadTiledTileset(std::span<const uint8_t> json, TiledTileset& tileset,
                      std::string& error) {
  const Json doc = Json::parse(json.begin(), json.end(), nullptr,
                               /*allow_exceptions=*/false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "the tileset is not valid JSON";
    return false;
  }
  if (StringField(doc, "type") != "tileset") {
    error = "this is no Tiled tileset";
    return false;
  }
  return ReadTilesetFields(doc, tileset, error);
}

// Writes gids as they are, so they must number width * height for ReadTiledMap to accept the
// result. The ordered JSON type keeps keys in the order they are assigned here.
std::string TiledMapJson(const TiledMap& map) {
  Json doc;
  doc["compressionlevel"] = -1;
  doc["height"] = map.height;
  doc["infinite"] = false;
  Json layer;
  layer["data"] = map.gids;
  layer["height"] = map.height;
  layer["id"] = 1;
  layer["name"] = map.layerName;
  layer["opacity"] = 1;
  layer["type"] = "tilelayer";
  layer["visible"] = true;
  layer["width"] = map.width;
  layer["x"] = 0;
  layer["y"] = 0;
  // Json::array makes this a list even with one element; bare braces could be taken as a copy of
  // the layer itself.
  doc["layers"] = Json::array({layer});
  // The next free ids: the single layer took 1, and there are no objects.
  doc["nextlayerid"] = 2;
  doc["nextobjectid"] = 1;
  doc["orientation"] = "orthogonal";
  if (!map.properties.empty()) {
    Json props = Json::array();
    // Each goes out as a string, so an int property read as digits comes back as text.
    for (const TiledProperty& p : map.properties)
      props.push_back(
          {{"name", p.name}, {"type", "string"}, {"value", p.value}});
    doc["properties"] = std::move(props);
  }
  doc["renderorder"] = "right-down";
  doc["tileheight"] = map.tileHeight;
  Json tilesets = Json::array();
  // source is not written, so an external tileset's other fields must have been filled in before
  // this.
  for (const TiledTileset& t : map.tilesets) {
    Json ts;
    ts["columns"] = t.columns;
    ts["firstgid"] = t.firstGid;
    ts["image"] = t.image;
    ts["imageheight"] = t.imageHeight;
    ts["imagewidth"] = t.imageWidth;
    ts["margin"] = t.margin;
    ts["name"] = t.name;
    ts["spacing"] = t.spacing;
    ts["tilecount"] = t.tileCount;
    ts["tileheight"] = t.tileHeight;
    ts["tilewidth"] = t.tileWidth;
    tilesets.push_back(std::move(ts));
  }
  doc["tilesets"] = std::move(tilesets);
  doc["tilewidth"] = map.tileWidth;
  doc["type"] = "map";
  doc["version"] = "1.10";
  doc["width"] = map.width;
  // Invalid UTF-8 in a name is written replaced rather than thrown.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace vokra
