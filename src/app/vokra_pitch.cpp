// vokra pitch: a pitch as a Tiled map with its patterns as the tileset,
// and such a map, edited in Tiled, back into the pitch's files.
#include <cstdio>

#include "app/vokra_cli.h"
#include "base/files.h"
#include "base/strings.h"
#include "core/pitch_data.h"
#include "formats/image_file.h"
#include "formats/tiled_map.h"
#include "modes/pitch/pitch_map.h"

namespace vokra::cli {

namespace {

namespace fs = std::filesystem;

// ParsePitchCommand returns this text for a help request. The pitch numbers 1..6 are written out
// here and in the parser's message, while the parser checks against kPitchCount.
constexpr const char kHelp[] =
    "usage: vokra pitch export N OUT.tmj [--type TYPE]\n"
    "       vokra pitch import MAP.tmj\n"
    "       (either with --game DIR: the game's directory, default the\n"
    "       current one)\n"
    "\n"
    "export writes pitch N (1..6) as a Tiled map: one tile layer of 42x53\n"
    "tiles, each showing one of the pitch's patterns, and OUT-patterns.png\n"
    "beside it, every pattern in a tileset of 16 columns, in the colours of\n"
    "pitch type TYPE (frozen, muddy, wet, soft, normal, dry, hard; default\n"
    "normal).\n"
    "\n"
    "import reads such a map as Tiled saves it (the layer as an array or\n"
    "base64, uncompressed, zlib or gzip; the tileset embedded or in a .tsj\n"
    "file) and makes the pitch what it shows: tiles placed anywhere, tiles\n"
    "of the tileset drawn anew replace their patterns, tiles added to the\n"
    "tileset or flipped in Tiled become new patterns unless one has their\n"
    "pixels. The pitch's .dat and .blk are written together, as the\n"
    "editor's save does.\n";

// Limits in bytes, 67,108,864 each, that the import passes to ReadUserFile. The JSON limit holds
// for the map and for a separate .tsj file alike.
constexpr size_t kMaxJsonFile = 64u << 20;
constexpr size_t kMaxImageFile = 64u << 20;

// One takes the singular and every other number the plural, zero included: "1 tile", "0 tiles".
std::string Counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "37 tiles placed anew, 2 patterns added, 1 replaced"
std::string ChangesText(const PitchMapChanges& c) {
  // Parts with a count of zero are left out, and the comma goes in only when something stands
  // before it. With no counts the result is empty, which the import avoids by testing any() first.
  std::string text;
  auto add = [&](const std::string& part) {
    if (!text.empty()) text += ", ";
    text += part;
  };
  if (c.placed) add(Counted(c.placed, "tile", "tiles") + " placed anew");
  if (c.added) add(Counted(c.added, "pattern", "patterns") + " added");
  // After an "added" part the noun is understood and dropped: 2 added and 1 replaced give "2
  // patterns added, 1 replaced", while 1 replaced alone gives "1 pattern replaced".
  if (c.replaced)
    add(c.added ? std::to_string(c.replaced) + " replaced"
                : Counted(c.replaced, "pattern", "patterns") + " replaced");
  return text;
}

}  // namespace

// Both file names are settled and checked before the game is opened, and both contents exist in
// memory before the one call that writes them.
int RunPitchExport(const PitchExportRequest& r, const std::string& gameDir) {
  std::string error;
  const fs::path out = UserPath(r.out);
  // Only the last part of the path changes, so the image lands beside the map: "maps/p3.tmj" gets
  // "maps/p3-patterns.png". The user names just the map, so the check below must cover this second
  // file too.
  fs::path tileset = out;
  tileset.replace_filename(PathText(out.stem()) + "-patterns.png");
  const fs::path outputs[] = {out, tileset};
  const fs::path games[] = {UserPath(gameDir)};
  if (!CheckOutputs(outputs, {}, games, error)) return Fail("pitch", error);
  // The map names its tileset image in JSON text, which Tiled and the
  // import read as a file name again: other bytes would name no file.
  if (!IsUtf8(PathText(tileset.filename())))
    return Fail("pitch",
                "the map's name is not UTF-8 text, and the map must "
                "name its tileset image by it: give another name");

  Game game;
  if (!game.Open(gameDir, error, true)) return Fail("pitch", error);
  // The map is given the image's bare file name, not its path. That fits the import, which looks
  // for the image relative to the file naming it, so the pair can be moved together.
  const PitchMapFiles files =
      ExportPitchMap(Pitches().pitches[static_cast<size_t>(r.pitchIndex)],
                     r.pitchIndex, r.pitchType, PathText(tileset.filename()));
  const UserFile written[] = {
      {out, std::vector<uint8_t>(files.json.begin(), files.json.end())},
      {tileset, files.png}};
  if (!WriteUserFiles(written, error)) return Fail("pitch", error);
  std::printf("wrote pitch %d (%s) to %s and its %s to %s\n", r.pitchIndex + 1,
              PitchTypes[r.pitchType].name, PathText(out.filename()).c_str(),
              Counted(files.patterns, "pattern", "patterns").c_str(),
              PathText(tileset.filename()).c_str());
  return kExitOk;
}

// Reads and decodes the map, tileset and image first, opens the game after that, builds the new
// pitch apart from the old one, and puts it in place only when it is complete and differs.
int RunPitchImport(const PitchImportRequest& r, const std::string& gameDir) {
  const fs::path mapPath = UserPath(r.map);
  const std::string mapName = PathText(mapPath.filename());
  if (ExtensionOf(r.map) == ".tmx")
    return Fail("pitch", mapName +
                             ": save it as a JSON map (.tmj): File > Save As "
                             "in Tiled");
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadUserFile(mapPath, kMaxJsonFile, bytes, error))
    return Fail("pitch", mapName + ": " + error);
  TiledMap map;
  if (!ReadTiledMap(bytes, map, error))
    return Fail("pitch", mapName + ": " + error);
  // The command line names no pitch for an import, so the map's own property decides which one is
  // replaced. A negative answer must stop here, because the number is used as an index below.
  const int pitchIndex = PitchIndexOfMap(map);
  if (pitchIndex < 0)
    return Fail("pitch", mapName +
                             ": the map does not say which pitch it is (its "
                             "property \"pitch\", 1..6, as vokra pitch export "
                             "writes it)");
  const int type = PitchTypeOfMap(map);
  if (type < 0)
    return Fail("pitch", mapName +
                             ": its property \"pitchType\" names no "
                             "pitch type");
  // The code below takes the first tileset and no other, so a map with none is refused as well as
  // one with several.
  if (map.tilesets.size() != 1)
    return Fail("pitch", mapName + ": a pitch map has one tileset, this one " +
                             std::to_string(map.tilesets.size()));
  // A copy, because reading a separate .tsj file below fills this same object.
  TiledTileset tileset = map.tilesets.front();
  // Paths in a map are relative to the file that holds them.
  fs::path imageBase = mapPath.parent_path();
  // A source means that the tileset is in a file of its own, found relative to the map. The image
  // is then relative to that file: for maps/p1.tmj with source "sets/a.tsj" and image "a.png", it
  // is maps/sets/a.png. That is why imageBase moves once the tileset is read.
  if (!tileset.source.empty()) {
    const fs::path tsPath = imageBase / PathOfUtf8(tileset.source);
    const std::string tsName = PathText(tsPath.filename());
    if (ExtensionOf(tileset.source) == ".tsx")
      return Fail("pitch", tsName +
                               ": save the tileset as a JSON tileset (.tsj) "
                               "in Tiled");
    if (!ReadUserFile(tsPath, kMaxJsonFile, bytes, error))
      return Fail("pitch", tsName + ": " + error);
    if (!ReadTiledTileset(bytes, tileset, error))
      return Fail("pitch", tsName + ": " + error);
    imageBase = tsPath.parent_path();
  }
  const fs::path imagePath = imageBase / PathOfUtf8(tileset.image);
  const std::string imageName = PathText(imagePath.filename());
  if (!ReadUserFile(imagePath, kMaxImageFile, bytes, error))
    return Fail("pitch", imageName + ": " + error);
  const DecodedBmp image = DecodeImage(bytes);
  if (!image.ok()) return Fail("pitch", imageName + ": " + image.reason);

  Game game;
  if (!game.Open(gameDir, error)) return Fail("pitch", error);
  PitchSet& pitch = Pitches().pitches[static_cast<size_t>(pitchIndex)];
  // ApplyPitchMap puts its result here, so a map it refuses leaves the function before the
  // assignment to the shared pitch.
  PitchSet after;
  PitchMapChanges changes;
  if (!ApplyPitchMap(pitch, map, tileset, image, type, after, changes, error))
    return Fail("pitch", mapName + ": " + error);
  // firstEmpty counts cells row by row, so the remainder is the column and the quotient the row:
  // with 42 columns, cell 100 is shown as 16,2. The warning comes before the test for changes, so
  // it also appears when nothing else happened.
  if (changes.emptyKept > 0)
    std::printf(
        "warning: %s empty (the first at %d,%d): a pitch has no empty tile, "
        "so the pattern there is kept; place another tile to change it\n",
        Counted(changes.emptyKept, "tile of the map is", "tiles of the map are")
            .c_str(),
        changes.firstEmpty % kLayoutColumns,
        changes.firstEmpty / kLayoutColumns);
  if (!changes.any()) {
    std::printf("pitch %d: nothing changed\n", pitchIndex + 1);
    return kExitOk;
  }
  // Save takes no pitch as an argument, so the new one must be in the shared set, and marked,
  // before the call. Layout and patterns are both marked even if one of them alone changed, as the
  // two files are written together.
  pitch = std::move(after);
  MarkLayoutChanged(pitchIndex);
  MarkPatternsChanged(pitchIndex);
  if (!game.Save(error)) return Fail("pitch", error + ": nothing was changed");
  std::printf("pitch %d: %s\n", pitchIndex + 1, ChangesText(changes).c_str());
  // This is a warning and not a refusal: the pitch is already saved and the command still ends
  // with kExitOk. The count is read through pitch, since after has been moved from.
  if (pitch.patternCount > MAX_GAME_PATTERNS)
    std::printf("warning: pitch %d has %d patterns; VOKRA can handle only %d\n",
                pitchIndex + 1, pitch.patternCount, MAX_GAME_PATTERNS);
  return kExitOk;
}

Request ParsePitchCommand(std::span<const std::string> args) {
  static constexpr const char* kOptions[] = {"--type"};
  Arguments a;
  std::string error;
  if (!ReadArguments(args, kOptions, a, error))
    return WrongCommandLine{"pitch", error};
  if (a.help) return ShowText{kHelp};
  if (a.positional.empty())
    return WrongCommandLine{"pitch", "export or import?"};
  const std::string& verb = a.positional[0];
  if (verb == "export") {
    if (a.positional.size() != 3)
      return WrongCommandLine{"pitch", "export takes a pitch N and OUT.tmj"};
    // Users count pitches from 1 and the code from 0: "3" becomes index 2. The messages of export
    // and import add the 1 again.
    long n = 0;
    if (!ReadNumber(a.positional[1], 1, kPitchCount, n))
      return WrongCommandLine{"pitch", "the pitch is a number 1..6"};
    PitchExportRequest r;
    r.pitchIndex = static_cast<int>(n - 1);
    // Without the option the request's own default type stays. Only names are looked up here, with
    // no fallback to numbers as in the palette command.
    if (a.values.count("--type")) {
      r.pitchType = PitchTypeNamed(a.values.at("--type"));
      if (r.pitchType < 0)
        return WrongCommandLine{"pitch",
                                "--type is frozen, muddy, wet, soft, normal, "
                                "dry or hard"};
    }
    if (ExtensionOf(a.positional[2]) != ".tmj")
      return WrongCommandLine{"pitch", "the map is a .tmj file"};
    r.out = a.positional[2];
    return r;
  }
  if (verb == "import") {
    // The import takes its type from the map's property, so a type on the command line is refused
    // instead of being silently dropped.
    if (a.values.count("--type"))
      return WrongCommandLine{"pitch", "the map says its pitch type"};
    if (a.positional.size() != 2)
      return WrongCommandLine{"pitch", "import takes the MAP.tmj file"};
    return PitchImportRequest{a.positional[1]};
  }
  return WrongCommandLine{"pitch", "\"" + verb + "\": export or import?"};
}

}  // namespace vokra::cli
