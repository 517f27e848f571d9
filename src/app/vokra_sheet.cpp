// vokra sheet: a run of sprites as one indexed image with a JSON sidecar,
// the exchange form of animation frames, and back.
#include <algorithm>
#include <array>
#include <set>

#include "app/vokra_cli.h"
#include "base/program_version.h"
#include "base/strings.h"
#include "core/sprite_table.h"
#include "formats/bmp_colours.h"
#include "formats/image_file.h"
#include "formats/palettes.h"
#include "formats/sprite_sheet.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "modes/sprite/sprite_mode.h"

namespace vokra::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char kHelp[] =
    "usage: vokra sheet export RANGE OUT.png|OUT.bmp [--background KEY]\n"
    "       vokra sheet import SHEET.png|SHEET.bmp\n"
    "       (either with --game DIR: the game's directory, default the\n"
    "       current one)\n"
    "\n"
    "export writes the sprites of RANGE into one 8-bit indexed image, each\n"
    "in a cell of its own at its own size, and SHEET.json beside it in the\n"
    "frames/meta shape that sprite packers write and game engines load:\n"
    "each frame named sprite-NNNN, its place, size and hot spot as pivot,\n"
    "and in fields of vokra's own its sprite number, data file and hot\n"
    "spot in pixels, and the palette. RANGE is sprite numbers (\"341-643\", "
    "\"812\"), the names\n"
    "of the data files (charset, score, team1, team or team3, team2,\n"
    "goal1, bench) or all, joined with commas. The sixteen sprite colours\n"
    "are entries 0..15; entry 16 is the background (transparent in a PNG),\n"
    "the colour of SPRITE MODE's key KEY (0..9, default 3).\n"
    "\n"
    "import reads the sheet and its JSON back (also the JSON of earlier\n"
    "releases): every cell whose pixels\n"
    "differ from its sprite replaces it, by the colour rules of the\n"
    "editor's Insert; a cell the JSON gives another size replaces the\n"
    "sprite at that size (up to 320x200), and a changed hot spot is taken.\n"
    "Nothing changes when the JSON does not fit the sheet or the game. The\n"
    "changed data files and SPRITE.DAT are written together, as the\n"
    "editor's save does.\n"
    "\n"
    "An export replaces an old sheet and JSON of its name whole, and is\n"
    "never written over a file of a game. A name whose bytes are not UTF-8\n"
    "is written in the JSON with those bytes as %XX.\n";

// Limits in bytes that the import passes to ReadUserFile: 67,108,864 for the image and 16,777,216
// for the JSON.
constexpr size_t kMaxSheetFile = 64u << 20;
constexpr size_t kMaxJsonFile = 16u << 20;

// A reason given in lines for the editor's screen, as one line.
std::string Flattened(std::string text) {
  // One character replaces one character, so "a\nb" becomes "a b" and the message fits after a
  // prefix on a single line.
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

using Cell = SheetCell;

// The data-file entries a name stands for; empty when it names none.
std::vector<int> EntriesNamed(const std::string& name) {
  // The numbers are indices into kSpriteFileLayout. One name can stand for two entries, as goal1
  // does, and the team names share one entry, so ReadRange has to tell team2 from team3 by the
  // text. An empty result makes ReadRange try the part as numbers.
  const std::string n = AsciiLower(name);
  if (n == "charset") return {0};
  if (n == "score") return {1};
  if (n == "team1") return {2};
  if (n == "team" || n == "team3" || n == "team2") return {kTeamFileEntry};
  if (n == "goal1") return {4, 5};
  if (n == "bench") return {6};
  if (n == "all") return {0, 1, 2, 3, 4, 5, 6};
  return {};
}

// The sprite numbers of a range, in order, each once; false with the
// reason. team2 asks for TEAM2.DAT as the team file.
bool ReadRange(const std::string& text, std::vector<int>& sprites, bool& team2,
               std::string& error) {
  // The set drops repeats while the vector keeps the order of first mention: "5,3-6" gives 5, 3,
  // 4, 6.
  std::set<int> seen;
  auto add = [&](int n) {
    if (seen.insert(n).second) sprites.push_back(n);
  };
  size_t start = 0;
  team2 = false;
  bool team3 = false;
  // The comparison is <= so that an empty part at the end is looked at too: for "5," the second
  // round starts at 2, the length of the text, and takes an empty part. After the last part start
  // is set one past the length, which ends the loop.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const std::string part = text.substr(
        start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? text.size() + 1 : comma + 1;
    const std::vector<int> entries = EntriesNamed(part);
    if (!entries.empty()) {
      // The flags are set by the team names alone. "all" or plain numbers set neither, so team2
      // stays false and UseTeamFile sees to it that the table does not hold TEAM2.DAT.
      if (AsciiLower(part) == "team2") team2 = true;
      if (AsciiLower(part) == "team3" || AsciiLower(part) == "team")
        team3 = true;
      // The two team files are the same sprite numbers: a sheet holds one.
      if (team2 && team3) {
        error =
            "team2 and team3 are the same sprites (644-946) of two team "
            "files, and a sheet holds one of them: export each in a sheet of "
            "its own";
        return false;
      }
      for (int e : entries) {
        const SpriteFileLayout& l = kSpriteFileLayout[static_cast<size_t>(e)];
        for (uint32_t i = 0; i < l.count; ++i)
          add(static_cast<int>(l.first + i));
      }
      continue;
    }
    const size_t dash = part.find('-');
    long first = 0, last = 0;
    // A part without a dash is a range of one: "812" becomes 812 to 812. With a dash both ends
    // must be numbers below kSpriteCount, and a range running backwards, such as "9-5", is refused
    // and not swapped.
    const bool ok =
        dash == std::string::npos
            ? ReadNumber(part, 0, kSpriteCount - 1, first)
            : ReadNumber(part.substr(0, dash), 0, kSpriteCount - 1, first) &&
                  ReadNumber(part.substr(dash + 1), 0, kSpriteCount - 1, last);
    if (dash == std::string::npos) last = first;
    if (!ok || last < first) {
      error = "\"" + part + "\" is no range of sprites (0-" +
              std::to_string(kSpriteCount - 1) +
              ", or charset, score, team1, team2, team3, goal1, bench, all)";
      return false;
    }
    for (long n = first; n <= last; ++n) add(static_cast<int>(n));
  }
  return true;
}

// The team file the sheet's sprites need in the table; false with the
// reason when it cannot be loaded.
bool UseTeamFile(bool team2, std::string& error) {
  // A reference, not a copy, so that the name read after SwitchTeamFile is that of the file now in
  // the table.
  SpriteFileEntry& team = Sprites().files[kTeamFileEntry];
  const bool isTeam2 = AsciiLower(team.name) == "team2.dat";
  if (team2 == isTeam2) return true;
  SwitchTeamFile();
  // The name is compared again because this is how a failed switch is noticed: if the entry still
  // is not the wanted file, the sprites in the table are the wrong team's and the command must
  // stop.
  if ((AsciiLower(team.name) == "team2.dat") != team2) {
    error = std::string("cannot load ") + (team2 ? "TEAM2.DAT" : "TEAM3.DAT");
    return false;
  }
  return true;
}

// The sprites' cells, laid out as a sheet.
std::vector<Cell> LayOut(const std::vector<int>& sprites, int& sheetWidth,
                         int& sheetHeight) {
  // The cells take their sizes, hot spots and file names from the sprite table as it is now, so
  // UseTeamFile has to run before this. Their order follows the sprites given.
  const auto& s = Sprites();
  std::vector<Cell> cells;
  for (int n : sprites) {
    const SpriteRecord& r = s.table[static_cast<size_t>(n)];
    Cell c;
    c.sprite = n;
    c.file = s.files[static_cast<size_t>(r.fileIndex)].name;
    c.width = r.width;
    c.height = r.height;
    c.centreX = r.centreX;
    c.centreY = r.centreY;
    cells.push_back(std::move(c));
  }
  // The cells have sizes but no places up to this point. This call supplies the x and y that the
  // export copies pixels to, along with the size of the whole sheet.
  LayOutSheet(cells, sheetWidth, sheetHeight);
  return cells;
}

// Joins neighbours that rise by one: 1, 2, 3, 7 gives "1-3, 7". It does not sort, so 5, 3, 4 gives
// "5, 3-4", and a caller that wants the shortest text must sort first.
std::string RangeText(const std::vector<int>& numbers) {
  std::string out;
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += std::to_string(numbers[i]);
    if (j > i) {
      out += '-';
      out += std::to_string(numbers[j]);
    }
    i = j + 1;
  }
  return out;
}

}  // namespace

// Checks the two destinations, lays out and paints the sheet in memory, describes it in JSON, and
// hands both files to a single write at the end.
int RunSheetExport(const SheetExportRequest& r, const std::string& gameDir) {
  const std::vector<int>& sprites = r.sprites;
  const bool team2 = r.team2;
  const int key = r.backgroundKey;
  std::string error;
  const fs::path out = UserPath(r.out);
  // The JSON's name comes from the image's, "team.png" giving "team.json". The import derives it
  // the same way, so the two must be renamed together.
  fs::path jsonPath = out;
  jsonPath.replace_extension(".json");
  const fs::path outputs[] = {out, jsonPath};
  const fs::path games[] = {UserPath(gameDir)};
  if (!CheckOutputs(outputs, {}, games, error)) return Fail("sheet", error);

  Game game;
  if (!game.Open(gameDir, error, true)) return Fail("sheet", error);
  // This has to precede LayOut and SpriteIndices, which both read the table: the two team files
  // share sprite numbers, so the numbers alone would not show that the wrong one is loaded.
  if (!UseTeamFile(team2, error)) return Fail("sheet", error);
  int width = 0, height = 0;
  const std::vector<Cell> cells = LayOut(sprites, width, height);
  // Tested before the image is allocated, so the buffer below is never made for a sheet wider or
  // higher than kBmpMaxSide.
  if (width > kBmpMaxSide || height > kBmpMaxSide)
    return Fail("sheet", Format("the sheet would be %dx%d: take fewer sprites",
                                width, height));
  // The whole sheet starts as background, so whatever no cell covers reads as transparent.
  std::vector<uint8_t> image(static_cast<size_t>(width) * height,
                             kSpriteTransparentIndex);
  for (const Cell& c : cells) {
    const SpriteRecord& r = Sprites().table[static_cast<size_t>(c.sprite)];
    // A sprite without pixels is skipped for painting but stays in cells, so it still has its
    // entry in the JSON and is counted in the message.
    if (c.width == 0 || c.height == 0) continue;
    const std::vector<uint8_t> pixels = SpriteIndices(r, c.width);
    // The sprite's rows lie end to end at its own width, while the sheet's rows are width apart.
    // In a sheet 100 wide, row 2 of a cell at 10,5 starts at position 710.
    for (int row = 0; row < c.height; ++row)
      std::copy_n(
          pixels.begin() + static_cast<ptrdiff_t>(row) * c.width, c.width,
          image.begin() + static_cast<ptrdiff_t>(c.y + row) * width + c.x);
  }
  // The same value goes into the palette and into the JSON. The import needs it again, to rebuild
  // the colours it compares pixels with.
  const uint8_t background = BackgroundOfKey(static_cast<int>(key));
  const std::vector<RgbQuad> colours = SpriteColours(background);

  SpriteSheet sheet;
  sheet.image = PathText(out.filename());
  sheet.appVersion = VOKRA_VERSION;
  sheet.backgroundKey = key;
  sheet.width = width;
  sheet.height = height;
  sheet.background = background;
  sheet.transparentIndex = kSpriteTransparentIndex;
  sheet.palette = colours;
  sheet.cells = cells;
  const std::string json = SpriteSheetJson(sheet);

  // The image kind follows from the extension of OUT. Both files go in one call, since the import
  // cannot use one without the other.
  const UserFile files[] = {
      {out, EncodeIndexedImage(ImageKindOfName(r.out), width, height, image,
                               width, colours, kSpriteTransparentIndex)},
      {jsonPath, std::vector<uint8_t>(json.begin(), json.end())}};
  if (!WriteUserFiles(files, error)) return Fail("sheet", error);
  std::printf("wrote %d sprite%s (%s) to %s and %s\n",
              static_cast<int>(cells.size()), cells.size() == 1 ? "" : "s",
              RangeText(sprites).c_str(), PathText(out.filename()).c_str(),
              PathText(jsonPath.filename()).c_str());
  return kExitOk;
}

namespace {

// The part of a decoded image that a cell covers, as an image of its own
// with the same colours.
// The first pixel of the cell, row by row, whose colour none of the sheet's
// colours is; false when every pixel has one (the refusal was another).
bool FirstOffPalettePixel(const DecodedBmp& cell, uint8_t background, int& x,
                          int& y, Rgb& colour) {
  // The colours are rebuilt from the background value, so the pixels are held against the same
  // table as the export writes, background included.
  const std::vector<Rgb> table = ColoursOf(SpriteColours(background));
  for (size_t i = 0; i < static_cast<size_t>(cell.width) * cell.height; ++i) {
    // Pixels marked as clear are passed over, as their colour does not matter. An empty clear list
    // means that the image has no such marks, so it must be tested before it is indexed.
    if (!cell.clear.empty() && cell.clear[i] != 0) continue;
    const Rgb c = cell.ColourAt(i);
    if (std::find(table.begin(), table.end(), c) != table.end()) continue;
    // Turns the running number back into a place inside the cell: with a cell 8 wide, pixel 19 is
    // at 3,2. The caller adds the cell's own place to get the position in the sheet.
    x = static_cast<int>(i % static_cast<size_t>(cell.width));
    y = static_cast<int>(i / static_cast<size_t>(cell.width));
    colour = c;
    return true;
  }
  return false;
}

// Cuts one cell out of the decoded sheet as an image with the same colour information, so that
// SpriteValuesOf can read it like a picture of a single sprite. Nothing is clipped here: the cell
// must lie wholly inside the sheet.
DecodedBmp CellImage(const DecodedBmp& sheet, const Cell& c) {
  DecodedBmp out;
  // The sheet's description is copied first and the size set after it, so that the cell's own
  // width and height stand whatever the copy brought along.
  static_cast<BmpInfo&>(out) = static_cast<const BmpInfo&>(sheet);
  out.width = c.width;
  out.height = c.height;
  std::copy(std::begin(sheet.channelBits), std::end(sheet.channelBits),
            std::begin(out.channelBits));
  const size_t w = static_cast<size_t>(sheet.width);
  for (int row = 0; row < c.height; ++row) {
    const size_t from =
        static_cast<size_t>(c.y + row) * w + static_cast<size_t>(c.x);
    // A sheet holds either indices or direct colours, and the matching list is cut. The clear
    // marks are a separate list that may be absent; where present they are cut by the same
    // offsets, so that they stay in step with the pixels.
    if (sheet.indexed())
      out.indices.insert(
          out.indices.end(),
          sheet.indices.begin() + static_cast<ptrdiff_t>(from),
          sheet.indices.begin() + static_cast<ptrdiff_t>(from + c.width));
    else
      out.pixels.insert(
          out.pixels.end(), sheet.pixels.begin() + static_cast<ptrdiff_t>(from),
          sheet.pixels.begin() + static_cast<ptrdiff_t>(from + c.width));
    if (!sheet.clear.empty())
      out.clear.insert(
          out.clear.end(), sheet.clear.begin() + static_cast<ptrdiff_t>(from),
          sheet.clear.begin() + static_cast<ptrdiff_t>(from + c.width));
  }
  return out;
}

// The sprite's values as they are now, row by row.
std::vector<uint8_t> CurrentValues(const SpriteRecord& r) {
  // SpriteIndices marks transparent pixels with kSpriteTransparentIndex, where the stored value is
  // 0. Mapping them back is what lets the import compare this list directly with the values read
  // from a cell.
  std::vector<uint8_t> v = SpriteIndices(r, r.width);
  for (uint8_t& b : v) b = b == kSpriteTransparentIndex ? 0 : b;
  return v;
}

// One change found in the first pass of the import and carried out in the second. If the hot spot
// alone differs, values may still be filled but are not written to the sprite.
struct Replacement {
  Cell cell;
  std::vector<uint8_t> values;
  bool pixels = false;  // the size or the pixels differ, not only the hot spot
};

}  // namespace

// Works in two passes: the first reads the cells and collects what differs, the second changes the
// sprite table. One Save follows, so a cell refused in the first pass returns with the table and
// the files as they were.
int RunSheetImport(const SheetImportRequest& r, const std::string& gameDir) {
  const fs::path sheetPath = UserPath(r.sheet);
  fs::path jsonPath = sheetPath;
  jsonPath.replace_extension(".json");
  const std::string sheetName = PathText(sheetPath.filename());
  std::vector<uint8_t> sheetBytes, jsonBytes;
  std::string error;
  if (!ReadUserFile(sheetPath, kMaxSheetFile, sheetBytes, error))
    return Fail("sheet", sheetName + ": " + error);
  std::error_code ec;
  // The hint about the export is given only when the file is surely absent. If the question itself
  // failed, ec is set and ReadUserFile below gives the reason.
  if (!fs::exists(jsonPath, ec) && !ec)
    return Fail("sheet", PathText(jsonPath.filename()) + " (written beside " +
                             sheetName + " by vokra sheet export) is missing");
  if (!ReadUserFile(jsonPath, kMaxJsonFile, jsonBytes, error))
    return Fail("sheet", PathText(jsonPath.filename()) + ": " + error);
  // The image is decoded before the JSON is read, because the JSON reader is given the sheet's
  // width and height.
  const DecodedBmp sheet = DecodeImage(sheetBytes);
  if (!sheet.ok()) return Fail("sheet", sheetName + ": " + sheet.reason);

  std::vector<Cell> cells;
  uint8_t background = 0;
  bool team2 = false;
  if (!ReadSpriteSheetJson(
          jsonBytes, PathText(jsonPath.filename()), sheet.width, sheet.height,
          {kMaxSpriteWidth, kMaxSpriteHeight}, cells, background, team2, error))
    return Fail("sheet", error);

  Game game;
  if (!game.Open(gameDir, error)) return Fail("sheet", error);
  // The JSON says which team file the sheet belongs to. It must be in the table before the
  // comparison below, or cells would be held against the other team's sprites.
  if (!UseTeamFile(team2, error)) return Fail("sheet", error);
  // Every cell is read before any sprite changes, so that one bad cell
  // changes nothing.
  std::vector<Replacement> changes;
  for (const Cell& c : cells) {
    const SpriteRecord& r = Sprites().table[static_cast<size_t>(c.sprite)];
    const bool sameSize = c.width == r.width && c.height == r.height;
    const bool sameHotSpot = c.centreX == r.centreX && c.centreY == r.centreY;
    std::vector<uint8_t> values;
    if (c.width > 0) {
      const DecodedBmp cell = CellImage(sheet, c);
      int x = 0, y = 0;
      Rgb odd;
      // The editor's advice (save as 24-bit colour) cannot help a sheet,
      // whose cells must be the sprite colours exactly: say where.
      const bool read = SpriteValuesOf(cell, r, background, values, error);
      // The search for an odd colour runs only after a failed read. Its place is within the cell,
      // so the cell's corner is added: 3,2 in a cell at 40,10 is reported as pixel 43,12.
      if (!read && FirstOffPalettePixel(cell, background, x, y, odd))
        return Fail("sheet",
                    Format("%s: pixel %d,%d (in the cell of sprite %d at "
                           "%d,%d) is #%02x%02x%02x, no colour of the "
                           "sheet's palette: paint with the palette's "
                           "colours only",
                           sheetName.c_str(), c.x + x, c.y + y, c.sprite, c.x,
                           c.y, odd.r, odd.g, odd.b));
      // Reached when the colours are not to blame. The reason from SpriteValuesOf is then passed
      // on, flattened because it may have several lines.
      if (!read)
        return Fail(
            "sheet",
            Format("the cell of sprite %d at %d,%d: ", c.sprite, c.x, c.y) +
                Flattened(error));
    }
    // Another size counts as a change without comparing the pixels. With the same size, the cell's
    // values are compared with the sprite's, both with transparent pixels as 0.
    const bool pixels =
        !sameSize || (c.width > 0 && values != CurrentValues(r));
    // Unchanged cells leave here, before the test for empty cells, so a sprite that has no pixels
    // and still has none is no error. Such a sprite can also take a new hot spot.
    if (!pixels && sameHotSpot) continue;
    if (c.width == 0 && !sameSize)
      return Fail("sheet", Format("sprite %d: a cell of no pixels cannot "
                                  "replace one that has them",
                                  c.sprite));
    changes.push_back({c, std::move(values), pixels});
  }
  // Ends before Save, so importing a sheet just as it was exported writes no data file.
  if (changes.empty()) {
    std::printf("nothing replaced: every cell is its sprite as it is\n");
    return kExitOk;
  }
  for (const Replacement& r : changes) {
    SpriteRecord& record = Sprites().table[static_cast<size_t>(r.cell.sprite)];
    // Pixels are replaced only where they differ, so a new hot spot alone leaves them untouched. A
    // failure returns before Save, even if earlier sprites in the list are already replaced in
    // memory.
    if (r.pixels && !ReplaceSpritePixels(r.cell.sprite, r.cell.width,
                                         r.cell.height, r.values))
      return Fail("sheet", "out of memory: nothing was saved");
    // Compared after the replacement, so the JSON's hot spot stands whatever the record holds by
    // then. The fields are written directly, so the sprite has to be marked as changed here, which
    // matters most when its pixels were not replaced.
    if (record.centreX != r.cell.centreX || record.centreY != r.cell.centreY) {
      record.centreX = static_cast<int16_t>(r.cell.centreX);
      record.centreY = static_cast<int16_t>(r.cell.centreY);
      MarkSpriteChanged(r.cell.sprite);
    }
  }
  if (!game.Save(error))
    return Fail("sheet", Flattened(error) + ": nothing was changed");
  // What changed, file by file.
  std::vector<std::pair<std::string, std::vector<int>>> byFile;
  // Groups the sprite numbers by the file name in their cell, the files in the order in which they
  // first appear, to print one line for each data file.
  for (const Replacement& r : changes) {
    auto it = std::find_if(byFile.begin(), byFile.end(), [&](const auto& f) {
      return f.first == r.cell.file;
    });
    if (it == byFile.end())
      byFile.push_back({r.cell.file, {r.cell.sprite}});
    else
      it->second.push_back(r.cell.sprite);
  }
  for (auto& [file, numbers] : byFile) {
    // RangeText joins only neighbours that rise by one, and the cells may come in another order:
    // 12, 10, 11 is sorted first and printed as "10-12".
    std::sort(numbers.begin(), numbers.end());
    std::printf("replaced %d sprite%s in %s: %s\n",
                static_cast<int>(numbers.size()),
                numbers.size() == 1 ? "" : "s", AsciiUpper(file).c_str(),
                RangeText(numbers).c_str());
  }
  return kExitOk;
}

// Turns the arguments into an export or import request, or into ShowText or WrongCommandLine. The
// count of arguments is checked in each branch before they are indexed.
Request ParseSheetCommand(std::span<const std::string> args) {
  static constexpr const char* kOptions[] = {"--background"};
  Arguments a;
  std::string error;
  if (!ReadArguments(args, kOptions, a, error))
    return WrongCommandLine{"sheet", error};
  if (a.help) return ShowText{kHelp};
  if (a.positional.empty())
    return WrongCommandLine{"sheet", "export or import?"};
  if (a.positional[0] == "export") {
    if (a.positional.size() != 3)
      return WrongCommandLine{"sheet", "export takes a RANGE and an OUT file"};
    SheetExportRequest r;
    // Without the option the test stops at count() and the 3 stays. With it, ReadNumber must
    // accept the text and puts the key in its place.
    long key = 3;
    if (a.values.count("--background") &&
        !ReadNumber(a.values.at("--background"), 0, 9, key))
      return WrongCommandLine{"sheet",
                              "--background is a key of SPRITE MODE, 0..9"};
    r.backgroundKey = static_cast<int>(key);
    // The range is worked out from fixed layout constants and needs no open game, so a mistyped
    // range is refused before a file is touched.
    if (!ReadRange(a.positional[1], r.sprites, r.team2, error))
      return WrongCommandLine{"sheet", error};
    const std::string ext = ExtensionOf(a.positional[2]);
    if (ext != ".png" && ext != ".bmp")
      return WrongCommandLine{"sheet", "the sheet is a .png or a .bmp file"};
    r.out = a.positional[2];
    return r;
  }
  if (a.positional[0] == "import") {
    // The import reads the background from the JSON, and another key would make the sheet's own
    // background an unknown colour, so the option is refused and not ignored.
    if (a.values.count("--background"))
      return WrongCommandLine{"sheet", "the sheet's JSON says its background"};
    if (a.positional.size() != 2)
      return WrongCommandLine{"sheet", "import takes the SHEET file"};
    return SheetImportRequest{a.positional[1]};
  }
  return WrongCommandLine{"sheet",
                          "\"" + a.positional[0] + "\": export or import?"};
}

}  // namespace vokra::cli
