// Tiled's JSON maps (.tmj) and tilesets (.tsj): what an orthogonal map of
// one tile layer and one image tileset holds, read from the file as Tiled
// saves it and written so that Tiled opens it as it is. Pure code over
// bytes: every refusal is a reason in words, never an exception.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vokra {

// The flags Tiled keeps in the top bits of a global tile id.
inline constexpr uint32_t kTiledFlipX = 0x80000000u;
inline constexpr uint32_t kTiledFlipY = 0x40000000u;
inline constexpr uint32_t kTiledFlipDiagonal = 0x20000000u;
inline constexpr uint32_t kTiledRotateHex = 0x10000000u;
inline constexpr uint32_t kTiledFlags = 0xF0000000u;

// Maps larger than this are refused before their layer is allocated.
inline constexpr int64_t kTiledMaxTiles = 1 << 20;

struct TiledTileset {
  uint32_t firstGid = 1;
  // An external tileset's file as the map names it; the fields below are
  // then read from that file with ReadTiledTileset.
  std::string source;
  std::string name;
  std::string image;  // as written: relative to the file that names it
  int imageWidth = 0, imageHeight = 0;
  int tileWidth = 0, tileHeight = 0;
  int columns = 0, tileCount = 0;
  int margin = 0, spacing = 0;
};

struct TiledProperty {
  std::string name, value;  // string properties only
};

struct TiledMap {
  int width = 0, height = 0;  // in tiles
  int tileWidth = 0, tileHeight = 0;
  std::string layerName = "layout";
  std::vector<uint32_t> gids;  // width * height, row by row, flags kept
  std::vector<TiledTileset> tilesets;
  std::vector<TiledProperty> properties;

  // The value of a string property, or "" when the map has none of that
  // name.
  std::string Property(const std::string& name) const;
};

// An orthogonal, finite map of exactly one tile layer, its data a plain
// array or base64 (uncompressed, zlib or gzip). False with the reason.
bool ReadTiledMap(std::span<const uint8_t> json, TiledMap& map,
                  std::string& error);
// An external tileset file; firstGid is left as it was.
bool ReadTiledTileset(std::span<const uint8_t> json, TiledTileset& tileset,
                      std::string& error);

// The map as Tiled's JSON, its tilesets embedded, the layer a plain array.
std::string TiledMapJson(const TiledMap& map);

}  // namespace vokra
