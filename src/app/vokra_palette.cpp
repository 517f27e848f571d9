// vokra palette: the colours of the sprites, of a picture or of a pitch
// type as a palette file for paint programs, each colour at the index the
// editor reads.
#include <algorithm>
#include <cstdio>

#include "app/vokra_cli.h"
#include "base/strings.h"
#include "core/pictures.h"
#include "core/pitch_data.h"
#include "formats/bmp.h"
#include "formats/bmp_colours.h"
#include "formats/palette_file.h"
#include "formats/pitch_format.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "modes/sprite/sprite_mode.h"

namespace vokra::cli {

namespace {

namespace fs = std::filesystem;

// ParsePaletteCommand returns this text for a help request. The key range 0..9 stands again as
// plain numbers in that parser, so a change there must be made here too.
constexpr const char kHelp[] =
    "usage: vokra palette export sprites OUT [--background KEY]\n"
    "       vokra palette export picture NAME OUT\n"
    "       vokra palette export pitch TYPE OUT\n"
    "       (with --game DIR: the game's directory, default the current\n"
    "       one)\n"
    "\n"
    "writes a palette file that paint programs load, each colour at the\n"
    "index the editor reads, so that a colour picked from it paints the\n"
    "value the game keeps:\n"
    "  sprites       the sixteen sprite colours as entries 0..15 and, as\n"
    "                entry 16, the background that sprite bitmaps and\n"
    "                sheets mark transparent pixels with: the colour of\n"
    "                SPRITE MODE's key KEY (0..9, default 3)\n"
    "  picture NAME  the 256 colours of the picture NAME.256 of the game\n"
    "  pitch TYPE    the 256 colours of a pitch type: frozen, muddy, wet,\n"
    "                soft, normal, dry, hard, or its number 0..6\n"
    "\n"
    "OUT's extension says the kind: .gpl (GIMP, Inkscape, Krita), .pal\n"
    "(JASC-PAL, which most pixel editors load), .act (Photoshop's colour\n"
    "table) or .hex (one RRGGBB a line, for web and pixel tools). An old\n"
    "file of that name is replaced whole; none is written over a file of a\n"
    "game.\n";

// Shared by the parser and RunPaletteExport, so that an unknown extension is refused in the same
// words at either point.
constexpr const char kKinds[] =
    "the palette is a .gpl, .pal, .act or .hex file";

// A pitch type by its name or number; -1 for neither.
int PitchTypeOrNumber(const std::string& text) {
  // The name is tried first and the number is the fallback, so "dry" and a number in
  // 0..kPitchTypeCount - 1 both give an index that PitchPaletteOfType can use. Zero is a valid
  // type, hence the test for >= 0.
  if (const int named = PitchTypeNamed(text); named >= 0) return named;
  long number = 0;
  if (ReadNumber(text, 0, kPitchTypeCount - 1, number))
    return static_cast<int>(number);
  return -1;
}

// A GamePalette is flat, three components to a colour, so colour 16 is read from positions 48, 49
// and 50. There is no range check: the callers keep i below 256.
Rgb ColourAt(const GamePalette& palette, size_t i) {
  return {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]};
}

// A colour's place in the returned list is its index in the palette file, so the order
// SpriteColours gives must be kept. The key is expected in 0..9, which the parser sees to.
std::vector<NamedColour> SpritePalette(int key, std::string& title) {
  const uint8_t background = BackgroundOfKey(key);
  const std::vector<Rgb> colours = ColoursOf(SpriteColours(background));
  std::vector<NamedColour> out;
  // Names start with the index so that it can be read in a paint program: entry 5 becomes "5
  // sprite colour 5", and the entry at kSpriteTransparentIndex gets "background" after its number
  // instead.
  for (size_t i = 0; i < colours.size(); ++i)
    out.push_back({colours[i], i == kSpriteTransparentIndex
                                   ? std::to_string(i) + " background"
                                   : std::to_string(i) + " sprite colour " +
                                         std::to_string(i)});
  title = Format("vokra sprites, background key %d", key);
  return out;
}

// The type indexes PitchTypes without a check here, so a caller must have turned away the -1 that
// PitchTypeOrNumber gives for an unknown type.
std::vector<NamedColour> PitchPaletteOfType(int type, std::string& title) {
  const GamePalette palette = PitchTypePalette(type);
  const std::string typeName = PitchTypes[static_cast<size_t>(type)].name;
  std::vector<NamedColour> out;
  for (size_t i = 0; i < 256; ++i) {
    // The entries the type recolours, named for what the pitches draw with
    // them.
    const auto* patched = std::find(PitchTypePatchIndices.begin(),
                                    PitchTypePatchIndices.end(), i);
    // The position inside PitchTypePatchIndices decides the name, not the colour index itself:
    // positions 0 to 2 are grass and those from 3 on are ground and lines. Reordering that table
    // would therefore rename entries in the written file.
    std::string name;
    if (patched == PitchTypePatchIndices.end())
      name = std::to_string(i) + " pitch colour " + std::to_string(i);
    else if (patched - PitchTypePatchIndices.begin() < 3)
      name = std::to_string(i) + " grass, " + typeName;
    else
      name = std::to_string(i) + " ground and lines, " + typeName;
    out.push_back({ColourAt(palette, i), name});
  }
  title = "vokra pitch " + typeName;
  return out;
}

// The picture the game lists under name (with or without ".256", in any
// letter case); nullptr with the reason when there is none or it cannot
// be read.
const Picture* FindPicture(const std::string& name, std::string& error) {
  // The lower-cased copy serves the suffix test alone, so the message below shows the name in the
  // user's own letters: "Title" becomes "Title.256", and "TITLE.256" stays as it is.
  std::string wanted = name;
  if (!AsciiLower(wanted).ends_with(".256")) wanted += ".256";
  // The list is taken by non-const reference because LoadPicture below works on the entry itself,
  // and the pointer returned at the end points into this same list.
  auto& list = Pictures().list;
  auto it = std::find_if(list.begin(), list.end(), [&](const Picture& p) {
    return CompareNoCase(p.name.c_str(), wanted.c_str()) == 0;
  });
  if (it == list.end()) {
    // The names are copied before sorting, so the order of the game's own list is left alone. An
    // empty list reads as "none" in the message.
    std::vector<std::string> names;
    for (const Picture& p : list) names.push_back(p.name);
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) {
                return CompareNoCase(a.c_str(), b.c_str()) < 0;
              });
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    error = "the game has no picture " + wanted +
            " (its pictures: " + (known.empty() ? "none" : known) + ")";
    return nullptr;
  }
  // The palette is read from the entry after this call, so loading has to come first. A picture
  // passes only with error code 0 and Loaded() true.
  LoadPicture(*it);
  if (it->ErrorCode() != 0 || !it->Loaded()) {
    error = it->name + ": " + PictureErrorText(it->ErrorCode());
    return nullptr;
  }
  // The pointer belongs to the shared picture list and holds only while that list keeps its
  // elements in place. RunPaletteExport copies the colours out at once.
  return &*it;
}

std::vector<NamedColour> PicturePalette(const Picture& picture,
                                        std::string& title) {
  // The colours the picture's bitmap export writes: the file's 6-bit
  // values as the editor shows them.
  GamePalette palette{};
  // The copy is bounded by the source alone, so the picture's palette must not be longer than a
  // GamePalette. Entries it does not fill stay zero, because the target is value-initialised.
  const auto source = picture.Palette();
  std::copy(source.begin(), source.end(), palette.begin());
  // Four characters are the length of ".256", so "TITLE.256" gives "TITLE". The subtraction relies
  // on FindPicture, which matches only names that end that way.
  std::string base = picture.name.substr(0, picture.name.size() - 4);
  std::vector<NamedColour> out;
  for (size_t i = 0; i < 256; ++i)
    out.push_back({ColourAt(palette, i), std::to_string(i) + " " + base +
                                             " colour " + std::to_string(i)});
  title = "vokra picture " + base;
  return out;
}

}  // namespace

// Checks the destination first, then gathers the colours, encodes them in memory and writes last,
// so a failure in an earlier step returns before WriteUserFiles is reached.
int RunPaletteExport(const PaletteExportRequest& r,
                     const std::string& gameDir) {
  std::string error;
  const fs::path out = UserPath(r.out);
  const fs::path outputs[] = {out};
  // The game directory is handed to the check for every source, even for sprites and pitch types,
  // where the game is not opened: OUT could still name one of its files.
  const fs::path games[] = {UserPath(gameDir)};
  if (!CheckOutputs(outputs, {}, games, error)) return Fail("palette", error);

  std::string title;
  std::vector<NamedColour> colours;
  // Stays at this value for pictures and pitch types. The sprite source alone has an entry that
  // stands for transparency.
  int transparent = kNoTransparentIndex;
  // Only a picture's colours are the game's; the sprite colours and the
  // pitch types are the program's own, known without opening a game.
  Game game;
  switch (r.source) {
    case PaletteSource::kSprites:
      colours = SpritePalette(r.backgroundKey, title);
      transparent = kSpriteTransparentIndex;
      break;
    case PaletteSource::kPitch:
      colours = PitchPaletteOfType(r.pitchType, title);
      break;
    case PaletteSource::kPicture: {
      if (!game.Open(gameDir, error, true)) return Fail("palette", error);
      // FindPicture returns a pointer into the opened game's list. PicturePalette builds a list of
      // its own from it, so nothing below needs the picture any more.
      const Picture* picture = FindPicture(r.picture, error);
      if (!picture) return Fail("palette", error);
      colours = PicturePalette(*picture, title);
      break;
    }
  }
  std::vector<uint8_t> bytes;
  // The extension is looked up again because this function takes a request, not a command line.
  // The test of kind must stand before EncodePaletteFile, which dereferences it; without a kind,
  // error is still empty and kKinds is the reason given.
  const auto kind = PaletteFileKindOf(ExtensionOf(r.out));
  if (!kind ||
      !EncodePaletteFile(*kind, title, colours, transparent, bytes, error))
    return Fail("palette", kind ? error : kKinds);
  const UserFile files[] = {{out, std::move(bytes)}};
  if (!WriteUserFiles(files, error)) return Fail("palette", error);
  std::printf("wrote %s: %d colours, %s\n", PathText(out.filename()).c_str(),
              static_cast<int>(colours.size()), title.c_str());
  return kExitOk;
}

// Turns the arguments into a PaletteExportRequest, or into ShowText or WrongCommandLine. Help is
// looked at before the positional arguments, so asking for it needs no further words.
Request ParsePaletteCommand(std::span<const std::string> args) {
  static constexpr const char* kOptions[] = {"--background"};
  Arguments a;
  std::string error;
  if (!ReadArguments(args, kOptions, a, error))
    return WrongCommandLine{"palette", error};
  if (a.help) return ShowText{kHelp};
  if (a.positional.empty() || a.positional[0] != "export")
    return WrongCommandLine{"palette", "export what? (vokra palette --help)"};
  if (a.positional.size() < 2)
    return WrongCommandLine{"palette", "export sprites, picture or pitch?"};
  PaletteExportRequest r;
  const std::string& what = a.positional[1];
  // Counts the positional arguments with "export" and the source among them: "export pitch dry
  // OUT.gpl" has 4, "export sprites OUT.gpl" has 3.
  size_t wanted = 4;
  if (what == "sprites") {
    r.source = PaletteSource::kSprites;
    wanted = 3;
  } else if (what == "picture") {
    r.source = PaletteSource::kPicture;
  } else if (what == "pitch") {
    r.source = PaletteSource::kPitch;
  } else {
    return WrongCommandLine{"palette", "\"" + what +
                                           "\": export sprites, picture NAME "
                                           "or pitch TYPE"};
  }
  // This test has to come before positional[2] is read as a NAME or TYPE below, since up to here
  // only two arguments are known to exist.
  if (a.positional.size() != wanted)
    return WrongCommandLine{
        "palette", wanted == 3 ? "export sprites takes an OUT file"
                               : "export " + what + " takes its " +
                                     (what == "picture" ? "NAME" : "TYPE") +
                                     " and an OUT file"};
  // Without the option the request keeps its own default key. With it, the source is checked
  // first, so the option is refused for a picture or pitch rather than ignored.
  if (a.values.count("--background")) {
    long key = 3;
    if (r.source != PaletteSource::kSprites)
      return WrongCommandLine{"palette", "--background goes with sprites"};
    if (!ReadNumber(a.values.at("--background"), 0, 9, key))
      return WrongCommandLine{"palette",
                              "--background is a key of SPRITE MODE, 0..9"};
    r.backgroundKey = static_cast<int>(key);
  }
  if (r.source == PaletteSource::kPicture) {
    r.picture = a.positional[2];
    if (r.picture.empty())
      return WrongCommandLine{"palette", "the picture's NAME is empty"};
  }
  if (r.source == PaletteSource::kPitch) {
    r.pitchType = PitchTypeOrNumber(a.positional[2]);
    if (r.pitchType < 0)
      return WrongCommandLine{
          "palette", "\"" + a.positional[2] +
                         "\" is no pitch type (frozen, muddy, wet, soft, "
                         "normal, dry, hard, or 0..6)"};
  }
  // OUT is last for each source, at position 2 for sprites and 3 for the others, so back() fits
  // them all.
  r.out = a.positional.back();
  if (!PaletteFileKindOf(ExtensionOf(r.out)))
    return WrongCommandLine{"palette", kKinds};
  return r;
}

}  // namespace vokra::cli
