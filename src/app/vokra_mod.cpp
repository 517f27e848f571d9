// vokra mod: packages of what a modder changed, made from two game
// directories, applied to a game and taken out again through the one
// commit, with the record of applied mods kept in the game directory.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/version.h"
#include "app/vokra_cli.h"
#include "base/shown_text.h"
#include "base/strings.h"
#include "core/commit_files.h"
#include "core/pitch_data.h"
#include "formats/bitplanes.h"
#include "formats/bmp.h"
#include "formats/image_file.h"
#include "formats/picture_format.h"
#include "formats/pitch_format.h"
#include "formats/png.h"
#include "formats/sprite_record.h"
#include "modes/sprite/sprite_bitmaps.h"
#include "modes/sprite/sprite_mode.h"
#include "mods/mod_apply.h"
#include "mods/mod_package.h"
#include "mods/mod_record.h"
#include "platform/os_services.h"

namespace vokra::cli {

namespace {

namespace fs = std::filesystem;
using namespace vokra::mods;

constexpr const char kHelp[] =
    "usage: vokra [--game DIR] mod COMMAND [ARGUMENTS]\n"
    "\n"
    "  mod make ORIGINAL-DIR MODDED-DIR OUT.vokramod [--name N]\n"
    "           [--version V] [--author A] [--description D]\n"
    "      a package of every sprite, picture and pitch that differs\n"
    "  mod apply PACKAGE [--over] [--downgrade]\n"
    "      applies it to the game, when the game holds what it was made\n"
    "      from (the original's or an applied mod's output: it is then on\n"
    "      that mod); --over puts it on top of applied mods that change the\n"
    "      same items; a new version of an applied mod replaces the old\n"
    "      one, an older one only with --downgrade (versions of dotted\n"
    "      numbers compare by number, others as text)\n"
    "  mod remove NAME [--force]\n"
    "      puts back what the mod replaced; --force even over later edits\n"
    "  mod list       the applied mods, in order, and how their items stand\n"
    "  mod show PACKAGE [--preview OUT.png|OUT.bmp]\n"
    "      what it changes and whether it applies here; the preview shows\n"
    "      every item before and after\n"
    "  mod verify     checks every applied item against its record; exit\n"
    "                 1 only for one changed outside any mod\n"
    "\n"
    "The record of applied mods is kept in the game directory, in\n"
    "vokra-mods/; the game files and the record change together or not at\n"
    "all. The texts of a package are UTF-8. No output is written over a\n"
    "file of a game or over what the command reads.\n";

// A package's text as it may be shown: a one-line one (a name), or a
// description, whose own new lines are kept, each of its lines indented so
// that none reads as a line of vokra's own (a verdict).
std::string Line(const std::string& text) { return ShownText(text, false); }
// A mod as a question names it: 'Blue Kits' 1.1.
std::string Named(const std::string& name, const std::string& version) {
  return "'" + Line(name) + "'" + (version.empty() ? "" : " " + Line(version));
}
std::string Paragraphs(const std::string& text) {
  std::string out = "  ";
  for (char c : ShownText(text, true)) {
    out += c;
    if (c == '\n') out += "  ";
  }
  return out;
}

// A sprite's pixels as the editor shows them on its background, from an
// item's bytes; false when they are no sprite.
bool SpritePicture(std::span<const uint8_t> bytes, int& width, int& height,
                   std::vector<Rgb>& pixels) {
  // PlanarToChunky runs on the record before SpriteIndices reads it. A value beyond the colour
  // list is drawn as entry 0, so the lookup stays inside the list. RgbQuad holds blue, green, red,
  // hence the reversed order when the Rgb is built.
  SpriteRecord r;
  if (!SpriteOfItem(bytes, r)) return false;
  PlanarToChunky(&r);
  const std::vector<RgbQuad> colours =
      SpriteColours(SpriteModeState{}.background);
  const std::vector<uint8_t> values = SpriteIndices(r, r.width);
  width = r.width;
  height = r.height;
  pixels.clear();
  for (uint8_t v : values) {
    const RgbQuad& q = colours[v < colours.size() ? v : 0];
    pixels.push_back({q[2], q[1], q[0]});
  }
  return true;
}

// The raw picture file as RGB: one palette index per pixel, followed by the palette in threes of
// red, green and blue. False when the size is not exactly that of a picture file, which is the
// only check made before bytes are read at computed places.
bool PicturePicture(std::span<const uint8_t> bytes, int& width, int& height,
                    std::vector<Rgb>& pixels) {
  if (bytes.size() != kPictureFileSize) return false;
  width = 320;
  height = 200;
  pixels.clear();
  const uint8_t* palette = bytes.data() + kPicturePixelBytes;
  for (size_t i = 0; i < kPicturePixelBytes; ++i) {
    // Palette parts are six bits wide, and the shift by two brings them to eight: 63 becomes 252
    // and 32 becomes 128. Index 5 has its three parts at bytes 15, 16 and 17 of the palette.
    const uint8_t* c = palette + 3 * bytes[i];
    pixels.push_back({static_cast<uint8_t>(c[0] << 2),
                      static_cast<uint8_t>(c[1] << 2),
                      static_cast<uint8_t>(c[2] << 2)});
  }
  return true;
}

// The whole pitch image in the type the editor starts with.
bool PitchPicture(std::span<const uint8_t> bytes, int& width, int& height,
                  std::vector<Rgb>& pixels) {
  std::span<const uint8_t> layout, block;
  if (!SplitPitchItem(bytes, layout, block)) return false;
  // A PitchSet is put together by hand from the item's two parts, without a game being open. Both
  // counts are derived from the parsed data, so they agree with what the layout and the block
  // hold.
  PitchSet pitch;
  pitch.layout = ParsePitchLayout(layout);
  pitch.block.assign(block.begin(), block.end());
  pitch.entryCount = static_cast<int32_t>(pitch.layout.size());
  pitch.patternCount = static_cast<int32_t>(pitch.block.size() / kPatternBytes);
  const GamePalette palette = PitchTypePalette(0);
  width = kPitchImageWidth;
  height = kPitchImageHeight;
  pixels.clear();
  // Each value of the image picks three neighbouring palette bytes, which are used unshifted,
  // unlike those of a picture file.
  for (uint8_t v : PitchImage(pitch))
    pixels.push_back({palette[3 * v], palette[3 * v + 1], palette[3 * v + 2]});
  return true;
}

// Before and after side by side on white, sprites four times as large as
// they are, as the editor's window shows them.
std::vector<uint8_t> Preview(const ItemId& id, std::span<const uint8_t> before,
                             std::span<const uint8_t> after) {
  // The three picture functions share one signature, so the kind of the item picks a function
  // pointer and the rest of the drawing is the same for all kinds.
  auto picture = id.kind == ItemKind::kSprite    ? SpritePicture
                 : id.kind == ItemKind::kPicture ? PicturePicture
                                                 : PitchPicture;
  const int scale = id.kind == ItemKind::kSprite ? 4 : 1;
  int w[2] = {}, h[2] = {};
  std::vector<Rgb> p[2];
  // An item that cannot be drawn on either side gives an empty result instead of half a preview.
  if (!picture(before, w[0], h[0], p[0]) || !picture(after, w[1], h[1], p[1]))
    return {};
  constexpr int kGap = 8;
  // Three gaps across (left, middle, right) and two down. Sprites of 16x20 and 24x10 at scale 4
  // give (16 + 24) * 4 + 24 = 184 wide and 20 * 4 + 16 = 96 high; the lower one is aligned at the
  // top and has white below it.
  const int width = (w[0] + w[1]) * scale + 3 * kGap;
  const int height = std::max(h[0], h[1]) * scale + 2 * kGap;
  std::vector<Rgb> out(static_cast<size_t>(width) * height, Rgb{255, 255, 255});
  int left = kGap;
  for (int k = 0; k < 2; ++k) {
    // The loops run over the enlarged pixels, and the division by scale finds the source pixel, so
    // each one becomes a scale by scale block. With the sprites above, the first starts at x = 8
    // and the second at 8 + 64 + 8 = 80.
    for (int y = 0; y < h[k] * scale; ++y)
      for (int x = 0; x < w[k] * scale; ++x)
        out[static_cast<size_t>(kGap + y) * width + left + x] =
            p[k][static_cast<size_t>(y / scale) * w[k] + x / scale];
    left += w[k] * scale + kGap;
  }
  return EncodeRgbPng(width, height, out);
}

// The local time to the minute, zero-padded with the year first, so that such texts sort by time.
// It is handed to PlanApply for each plan.
std::string Now() {
  const platform::LocalTime t = platform::os::CurrentLocalTime();
  return Format("%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
}

// The flags a command takes, taken out of the arguments.
bool TakeFlag(std::vector<std::string>& args, const char* flag) {
  bool found = false;
  std::erase_if(args, [&](const std::string& a) {
    const bool is = a == flag;
    found |= is;
    return is;
  });
  return found;
}

bool ReadGame(const fs::path& dir, GameDirectory& listing, GameItems& items,
              std::string& error) {
  if (!listing.List(error)) return false;
  if (error = CaseTwinsIn(dir); !error.empty()) return false;
  if (!listing.Find(kCommitRecordName).empty()) {
    error = "a save of the editor was interrupted in " + PathText(dir) +
            ": start the editor or vokra there once first";
    return false;
  }
  if (!items.Read(listing, error)) {
    error = error + " (in " + PathText(dir) + ")";
    return false;
  }
  return true;
}

// Whether the directory, read, holds no game (no sprite file): said as
// such, where a directory that cannot be read is left to the game's own
// opening to name why.
bool NoGameIn(const std::string& gameDir) {
  GameDirectory here(UserPath(gameDir));
  std::string unread;
  return here.List(unread) && here.Find("SPRITE.DAT").empty();
}

}  // namespace

int RunModMake(const ModMakeRequest& r, const std::string& gameDir) {
  const fs::path originalDir = UserPath(r.original);
  const fs::path moddedDir = UserPath(r.modded);
  const fs::path out = UserPath(r.out);
  std::string error;
  const CommandInput inputs[] = {{originalDir, "the original game"},
                                 {moddedDir, "the modded game"}};
  // Nor over the game vokra works on, which a make does not read.
  const fs::path games[] = {originalDir, moddedDir, UserPath(gameDir)};
  if (!CheckOutputs(std::span(&out, 1), inputs, games, error))
    return Fail("mod make", error);
  GameDirectory original(originalDir), modded(moddedDir);
  GameItems before, after;
  // Both games held while they are read, so that neither changes half way;
  // one lock for a directory named twice.
  platform::os::GameLock originalLock, moddedLock;
  std::error_code same;
  if (!HoldGame(originalDir, originalLock, error) ||
      (!fs::equivalent(originalDir, moddedDir, same) &&
       !HoldGame(moddedDir, moddedLock, error)))
    return Fail("mod make", error);
  if (!ReadGame(originalDir, original, before, error) ||
      !ReadGame(moddedDir, modded, after, error))
    return Fail("mod make", error);
  Manifest info;
  if (r.name) {
    info.name = *r.name;
  } else {
    // The manifest holds UTF-8 text: a file name of other bytes is named
    // as a URL would name it, which `mod remove` takes as it is typed.
    const std::string stem = PathText(out.stem());
    info.name = IsUtf8(stem) ? stem : PercentEncodeNonUtf8(stem);
    if (info.name != stem)
      std::fprintf(stderr,
                   "vokra: mod make: the file's name is not UTF-8: the mod is "
                   "named %s (--name gives another)\n",
                   info.name.c_str());
  }
  info.version = r.version;
  info.author = r.author;
  info.description = r.description;
  info.madeBy = VersionText("vokra");
  if (info.name.empty()) return Usage("mod make", "--name must not be empty");
  Package package;
  if (!MakePackage(before, after, info, Preview, package, error))
    return Fail("mod make", error);
  // The manifest names each item's file in JSON text.
  for (const Item& i : package.items)
    if (!IsUtf8(i.id.file))
      return Fail("mod make", "the name of " + i.id.file +
                                  " is not UTF-8, which a package cannot hold: "
                                  "rename it in both games");
  // What the modded game has and the original lacks is not the modder's
  // change to the game's items: said, and left out.
  const std::vector<std::string> extra = [&] {
    std::vector<std::string> names;
    for (const std::string& n : modded.Matching("*"))
      if (original.Find(n).empty()) names.push_back(n);
    return names;
  }();
  for (const std::string& n : extra)
    std::fprintf(stderr,
                 "vokra: mod make: %s is not in the original game: left out\n",
                 Line(n).c_str());
  // Items made from an applied mod's output: the new mod applies only on
  // that mod, which the package says and the modder should know before
  // handing it out. A record that cannot be read only leaves that out,
  // said.
  std::vector<std::string> on;
  ModRecord applied;
  if (!applied.Read(original, error)) {
    std::fprintf(stderr,
                 "vokra: mod make: cannot tell which applied mods it is made "
                 "on: %s\n",
                 error.c_str());
    error.clear();
    applied = ModRecord();
  }
  for (const Item& i : package.items) {
    size_t at = 0;
    const int top = applied.TopOf(i.id, &at);
    const Item* was = before.Find(i.id);
    if (top < 0 || was == nullptr) continue;
    const AppliedMod& m = applied.mods()[static_cast<size_t>(top)];
    if (HashOf(was->bytes) == m.manifest.items[at].after &&
        std::find(on.begin(), on.end(), m.entry.name) == on.end())
      on.push_back(m.entry.name);
  }
  package.manifest.madeOn = on;
  const UserFile file{out, WritePackage(package)};
  if (!WriteUserFiles(std::span(&file, 1), error))
    return Fail("mod make", error);
  std::vector<ItemId> ids;
  for (const Item& i : package.items) ids.push_back(i.id);
  std::printf("wrote %s: %s\n", Line(PathText(out.filename())).c_str(),
              ItemsSummary(ids).c_str());
  for (const std::string& name : on)
    std::printf(
        "it is made on the mod '%s', applied to the original: it applies "
        "only where '%s' is applied, which stays while it is\n",
        Line(name).c_str(), Line(name).c_str());
  return kExitOk;
}

namespace {

bool LoadPackage(const std::string& name, Package& package, std::string& error,
                 PackagePart part = PackagePart::kAll) {
  std::vector<uint8_t> bytes;
  const fs::path path = UserPath(name);
  if (!ReadUserFile(path, kMaxPackageFile, bytes, error) ||
      !ReadPackage(bytes, package, error, part)) {
    // Named as the user gave it; "NAME: it is cut short" reads as "NAME is
    // cut short".
    const std::string shown = Line(name);
    if (error.starts_with("it is "))
      error = shown + error.substr(2);
    else
      error = shown + ": " + error;
    return false;
  }
  return true;
}

// The game as the commands that change it see it.
struct OpenGame {
  Game game;
  // The listing is of ".", so it relies on the game's directory being the current one by the time
  // List is called. Open sees to this by calling Game::OpenFiles first.
  GameDirectory dir{"."};
  GameItems items;
  ModRecord record;
};

// The game opened with its record, and of its items those of the applied
// mods and the ones given: all that the commands compare and rebuild.
bool Open(OpenGame& g, const std::string& gameDir, std::string& error,
          const Package* package = nullptr) {
  if (!g.game.OpenFiles(gameDir, error) || !g.dir.List(error)) return false;
  // Elsewhere there is nothing to change, and "no mod is applied" would
  // mislead one in the wrong directory.
  if (g.dir.Find("SPRITE.DAT").empty()) {
    error = "there is no game in " + Line(Utf8OfPath(fs::current_path())) +
            ": it holds no SPRITE.DAT (run vokra in the game's directory, or "
            "name it with --game DIR)";
    return false;
  }
  if (!g.record.Read(g.dir, error)) return false;
  std::vector<ItemId> ids;
  if (package != nullptr)
    for (const Item& i : package->items) ids.push_back(i.id);
  for (const AppliedMod& m : g.record.mods())
    ids.insert(ids.end(), m.ids.begin(), m.ids.end());
  return g.items.Read(g.dir, error, ids);
}

bool Commit(OpenGame& g, const ModChange& change, std::string& error) {
  std::error_code ec;
  // Made as the game directory is, whoever makes it (root under umask 077):
  // the game's owner must be able to read what the mods changed.
  if (fs::create_directory(kRecordDirectory, ec)) {
    platform::os::CopyOwner(".", kRecordDirectory);
    fs::permissions(kRecordDirectory, fs::status(".", ec).permissions(), ec);
  }
  std::vector<PendingWrite> writes;
  for (const auto& w : change.writes) writes.push_back({w.name, w.bytes});
  for (const std::string& name : change.removals)
    writes.push_back({name, {}, true});
  const bool done = g.game.Commit(writes, error);
  // No record left (the first apply failed, the last mod is out): the game
  // directory as it was before any mod. Only an empty one is removed.
  fs::remove(kRecordDirectory, ec);
  return done;
}

}  // namespace

int RunModApply(const ModApplyRequest& r, const std::string& gameDir) {
  Package package;
  std::string error;
  if (!LoadPackage(r.package, package, error, PackagePart::kForApply))
    return Fail("mod apply", error);
  OpenGame g;
  ModChange change;
  if (!Open(g, gameDir, error, &package) ||
      !PlanApply(g.dir, g.items, g.record, package, r.over, Now(), change,
                 error, r.downgrade) ||
      !Commit(g, change, error))
    return Fail("mod apply", error);
  std::printf("%s\n", change.said.c_str());
  return kExitOk;
}

int RunModRemove(const ModRemoveRequest& r, const std::string& gameDir) {
  OpenGame g;
  ModChange change;
  std::string error;
  if (!Open(g, gameDir, error) ||
      !PlanRemove(g.dir, g.items, g.record, r.name, r.force, change, error) ||
      !Commit(g, change, error))
    return Fail("mod remove", error);
  std::printf("%s\n", change.said.c_str());
  return kExitOk;
}

namespace {

// list and verify: every applied mod and how its items stand. False when
// any item no longer holds what its mod wrote.
bool Report(const OpenGame& g, bool onlyProblems) {
  bool intact = true;
  const auto& mods = g.record.mods();
  if (mods.empty()) std::printf("no mod is applied\n");
  for (size_t m = 0; m < mods.size(); ++m) {
    const AppliedEntry& e = mods[m].entry;
    std::vector<ItemId> ok, changed;
    std::vector<std::pair<std::string, std::vector<ItemId>>> under;
    for (const ItemStatus& s : StatusOf(g.items, g.record, m)) {
      if (s.state == ItemState::kIntact) ok.push_back(s.id);
      if (s.state == ItemState::kChanged) changed.push_back(s.id);
      if (s.state == ItemState::kUnder) {
        if (under.empty() || under.back().first != s.by)
          under.push_back({s.by, {}});
        under.back().second.push_back(s.id);
      }
    }
    intact = intact && changed.empty();
    if (onlyProblems && changed.empty()) {
      // As list counts them: an item under another mod is not as this one
      // wrote it, nor changed outside any mod.
      std::string text = std::to_string(ok.size()) +
                         (ok.size() == 1 ? " item" : " items") +
                         " as the mod wrote them";
      for (const auto& [by, ids] : under)
        text += ", " + std::to_string(ids.size()) + " under '" + Line(by) + "'";
      std::printf("%s: %s\n", Line(e.name).c_str(), text.c_str());
      continue;
    }
    std::string on;
    for (size_t i = 0; i < e.on.size(); ++i)
      on += (i ? ", " : " (on ") + Line(e.on[i]) +
            (i + 1 == e.on.size() ? ")" : "");
    std::printf("%s. %s%s%s%s, applied %s", std::to_string(m + 1).c_str(),
                Line(e.name).c_str(), e.version.empty() ? "" : " ",
                Line(e.version).c_str(), on.c_str(), Line(e.applied).c_str());
    for (size_t i = 0; i < e.over.size(); ++i)
      std::printf("%s'%s'", i ? ", " : " over ", Line(e.over[i]).c_str());
    std::printf("\n");
    if (!ok.empty()) std::printf("   intact: %s\n", ItemsSummary(ok).c_str());
    for (const ItemId& id : changed)
      std::printf("   changed since the mod: %s\n", id.Words().c_str());
    for (const auto& [by, ids] : under)
      std::printf("   under '%s': %s\n", Line(by).c_str(),
                  ItemsSummary(ids).c_str());
  }
  return intact;
}

}  // namespace

int RunModList(const ModListRequest& r, const std::string& gameDir) {
  const char* what = r.verify ? "mod verify" : "mod list";
  OpenGame g;
  std::string error;
  if (!Open(g, gameDir, error)) return Fail(what, error);
  const bool intact = Report(g, r.verify);
  if (r.verify && !intact)
    return Fail(what, "some items no longer hold what their mod wrote");
  return kExitOk;
}

int RunModShow(const ModShowRequest& r, const std::string& gameDir) {
  Package package;
  std::string error;
  if (r.preview) {
    const fs::path preview = UserPath(*r.preview);
    const CommandInput inputs[] = {
        {UserPath(r.package), "the package it shows"}};
    const fs::path games[] = {UserPath(gameDir)};
    if (!CheckOutputs(std::span(&preview, 1), inputs, games, error))
      return Fail("mod show", error);
  }
  if (!LoadPackage(r.package, package, error)) return Fail("mod show", error);
  const Manifest& m = package.manifest;
  std::printf("%s%s%s\n", Line(m.name).c_str(), m.version.empty() ? "" : " ",
              Line(m.version).c_str());
  if (!m.author.empty()) std::printf("by %s\n", Line(m.author).c_str());
  if (!m.description.empty())
    std::printf("%s\n", Paragraphs(m.description).c_str());
  std::vector<ItemId> ids;
  for (const Item& i : package.items) ids.push_back(i.id);
  std::printf("changes: %s\n", ItemsSummary(ids).c_str());
  for (const std::string& on : m.madeOn)
    std::printf("made on the mod '%s': it applies only where that mod is\n",
                Line(on).c_str());
  if (r.preview) {
    UserFile file{UserPath(*r.preview), PreviewSheet(package)};
    if (file.bytes.empty())
      return Fail("mod show", "the package has no previews");
    if (ImageKindOfName(*r.preview) == ImageKind::kBmp) {
      // The same picture in the kind its name asks for.
      const DecodedBmp sheet = DecodeImage(file.bytes);
      std::vector<Rgb> colours(static_cast<size_t>(sheet.width) *
                               static_cast<size_t>(sheet.height));
      for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = sheet.ColourAt(i);
      file.bytes = EncodeRgbBmp(sheet.width, sheet.height, colours);
    }
    if (!WriteUserFiles(std::span(&file, 1), error))
      return Fail("mod show", error);
  }
  OpenGame g;
  ModChange change;
  // Showing a package needs no game: where there is none (no sprite file),
  // that is said; a game that cannot be opened is a failure.
  if (NoGameIn(gameDir)) {
    std::printf("no game here to check it against\n");
    return kExitOk;
  }
  if (!Open(g, gameDir, error, &package)) return Fail("mod show", error);
  if (PlanApply(g.dir, g.items, g.record, package, false, Now(), change,
                error)) {
    const int at = g.record.IndexOf(m.name);
    const std::string replacing =
        at < 0
            ? ""
            : ", replacing " +
                  Named(g.record.mods()[static_cast<size_t>(at)].entry.name,
                        g.record.mods()[static_cast<size_t>(at)].entry.version);
    std::printf("it applies to the game in %s%s\n",
                Line(Utf8OfPath(fs::current_path())).c_str(),
                replacing.c_str());
    return kExitOk;
  }
  std::printf("it does not apply to the game in %s:\n%s\n",
              Line(Utf8OfPath(fs::current_path())).c_str(), error.c_str());
  return kExitFailed;
}

namespace {

// One package opened with the program: what it is and does asked about,
// then done, each answer told. The game is opened for it alone, so that
// the next package sees what this one did.
int OpenOnePackage(const std::string& file, const OpenPackageRequest& r,
                   const std::string& gameDir) {
  const std::string fileName = Line(Utf8OfPath(PathOfUtf8(file).filename()));
  // How the one who opened it does it again: drops it, or types it.
  const std::string again =
      r.dropped ? "drop " + fileName + " on vokra.exe again"
                : "run vokra " + r.game + TypedWord(Line(file)) + " again";
  auto tell = [&](const std::string& title, const std::string& text,
                  bool error) {
    platform::os::Tell(title, text, error);
    return error ? kExitFailed : kExitOk;
  };
  Package package;
  std::string error;
  if (!LoadPackage(file, package, error, PackagePart::kForApply))
    return tell("vokra: cannot read the package", error, true);
  OpenGame g;
  if (!Open(g, gameDir, error, &package))
    return tell("vokra: cannot open the game", error, true);
  const Manifest& m = package.manifest;
  const std::string here = Line(Utf8OfPath(fs::current_path()));
  std::vector<ItemId> ids;
  for (const Item& i : package.items) ids.push_back(i.id);
  std::string about = Line(m.name);
  if (!m.version.empty()) about.append(" ").append(Line(m.version));
  if (!m.author.empty()) about.append(" by ").append(Line(m.author));
  if (!m.description.empty())
    about.append("\n").append(Paragraphs(m.description));
  const int at = g.record.IndexOf(m.name);
  const AppliedEntry* applied =
      at < 0 ? nullptr : &g.record.mods()[static_cast<size_t>(at)].entry;
  const int order =
      applied == nullptr ? 0 : CompareVersions(m.version, applied->version);
  ModChange change;

  // Only the very package that was applied takes it out: another of the
  // same name and version is refused below, as mod apply refuses it.
  if (applied != nullptr && order == 0 &&
      SamePackage(g.record.mods()[static_cast<size_t>(at)].manifest, m)) {
    // Applied already: opening it again is how it is taken out.
    const std::string named = Named(applied->name, applied->version);
    const std::string forced =
        "vokra " + r.game + "mod remove " + TypedWord(Line(m.name)) +
        " --force" +
        (r.dropped ? ", typed in a command prompt in the game's folder," : "") +
        " puts back what the mod replaced all the same";
    if (!PlanRemove(g.dir, g.items, g.record, m.name, false, change, error,
                    forced))
      return tell("vokra: mod not removed",
                  named + " is applied to the game in " + here +
                      " and cannot be taken out:\n\n" + error,
                  true);
    const std::string text =
        about + "\n\n" + named + " is applied to the game in " + here +
        ": it changed " + ItemsSummary(ids) + ".\n\nRemove " + named + "?";
    switch (platform::os::AskYesNo("vokra: remove a mod", text)) {
      case platform::os::Answer::kNo:
        return tell("vokra: mod not removed", named + " stays applied.", false);
      case platform::os::Answer::kNoOneToAsk:
        std::printf("%s\n", text.c_str());
        return Fail(fileName, "not removed, with no one to answer: vokra " +
                                  r.game + "mod remove " +
                                  TypedWord(Line(m.name)) + " takes it out");
      case platform::os::Answer::kYes:
        break;
    }
    if (!Commit(g, change, error))
      return tell("vokra: mod not removed", error, true);
    return tell("vokra: mod removed",
                change.said + "\n\nTo put it back in, " + again + ".", false);
  }

  // An apply, or the applied version replaced: planned before the question
  // is asked, which gives the consent the command's flags give. Where it
  // applies only on top of mods that change the same items, it is asked so.
  bool planned = PlanApply(g.dir, g.items, g.record, package, r.over, Now(),
                           change, error, true);
  if (!planned && !r.over) {
    change = {};
    planned = PlanApply(g.dir, g.items, g.record, package, true, Now(), change,
                        error, true);
  }
  if (!planned)
    return tell(
        "vokra: mod not applied",
        fileName + " does not apply to the game in " + here + ":\n\n" + error,
        true);
  std::string text = about + "\n\nIt changes " + ItemsSummary(ids) + ".";
  if (!change.on.empty())
    text += "\n\nIt is made on " + QuotedNames(change.on) +
            ", applied to this game, which then stays while it is.";
  std::vector<std::string> under;
  for (const ModChange::OnTop& o : change.over) {
    std::vector<ItemId> both = o.ids;
    text += "\n\n'" + Line(o.mod) + "', applied to this game, changes " +
            ItemsSummary(both) + " too: " + Named(m.name, "") +
            " goes on top of it for " + (o.ids.size() == 1 ? "it" : "them") +
            ", and '" + Line(o.mod) + "' cannot be taken out while it is.";
    under.push_back(o.mod);
  }
  std::string title = "vokra: apply a mod";
  std::string question = "Apply it to the game in " + here + "?";
  std::string command =
      "vokra " + r.game + "mod apply " + TypedWord(Line(file));
  if (applied != nullptr) {
    title = "vokra: replace a mod";
    question = "Replace " + Named(applied->name, applied->version) + " with " +
               (order < 0 ? "the older " : "") +
               (m.version.empty() ? "the one of no version" : Line(m.version)) +
               (under.empty() ? "" : ", on top of " + QuotedNames(under)) + "?";
    if (order < 0) command += " --downgrade";
  } else if (!under.empty()) {
    title = "vokra: apply a mod on top of another";
    question = "Apply it on top of " + QuotedNames(under) + "?";
  }
  if (!under.empty()) command += " --over";
  text += "\n\n" + question;
  switch (platform::os::AskYesNo(title, text)) {
    case platform::os::Answer::kNo:
      return tell(
          "vokra: mod not applied",
          Named(m.name, m.version) + " is not applied" +
              (applied != nullptr
                   ? "; " + Named(applied->name, applied->version) + " stays"
                   : "") +
              ": the game is as it was.",
          false);
    case platform::os::Answer::kNoOneToAsk:
      std::printf("%s\n", text.c_str());
      return Fail(fileName,
                  "not applied, with no one to answer: " + command +
                      (applied != nullptr ? " replaces it" : " applies it"));
    case platform::os::Answer::kYes:
      break;
  }
  if (!Commit(g, change, error))
    return tell("vokra: mod not applied", error, true);
  return tell("vokra: mod applied",
              change.said + "\n\nTo take it out again, " + again + ".", false);
}

}  // namespace

int OpenPackages(const OpenPackageRequest& r, const std::string& gameDir) {
  platform::os::LeaveOwnConsole();
  // No game where it looks: said once, with what to do, for all of them.
  if (NoGameIn(gameDir)) {
    std::error_code ec;
    fs::path looked = fs::absolute(UserPath(gameDir), ec).lexically_normal();
    if (!looked.has_filename() && looked.has_parent_path())
      looked = looked.parent_path();
    const std::string folder = Line(Utf8OfPath(looked));
    platform::os::Tell(
        "vokra: no game here",
        "There is no game in " + folder + ": it holds no SPRITE.DAT.\n\n" +
            (r.dropped ? "Copy vokra.exe into the game's folder, the one "
                         "that holds SPRITE.DAT, and drop the package on it "
                         "there."
                       : "Run vokra in the game's directory, the one that "
                         "holds SPRITE.DAT, or name it with --game DIR."),
        true);
    return kExitFailed;
  }
  int status = kExitOk;
  for (const std::string& file : r.files)
    if (OpenOnePackage(file, r, gameDir) != kExitOk) status = kExitFailed;
  return status;
}

Request ParseModCommand(std::span<const std::string> args) {
  std::vector<std::string> rest(args.begin(), args.end());
  if (rest.empty()) return WrongCommandLine{"mod", "give a COMMAND"};
  const std::string command = rest.front();
  rest.erase(rest.begin());
  const bool over = command == "apply" && TakeFlag(rest, "--over");
  const bool downgrade = command == "apply" && TakeFlag(rest, "--downgrade");
  const bool force = command == "remove" && TakeFlag(rest, "--force");
  static constexpr const char* kValues[] = {"--name", "--version", "--author",
                                            "--description", "--preview"};
  Arguments a;
  std::string error;
  if (command == "--help" || command == "help") return ShowText{kHelp};
  const std::string what = "mod " + command;
  if (!ReadArguments(rest, kValues, a, error))
    return WrongCommandLine{what, error};
  if (a.help) return ShowText{kHelp};
  auto only = [&](std::initializer_list<const char*> allowed) {
    for (const auto& [name, v] : a.values) {
      bool ok = false;
      for (const char* n : allowed) ok |= name == n;
      if (!ok) return name;
    }
    return std::string();
  };
  auto value = [&](const char* name) {
    const auto it = a.values.find(name);
    return it == a.values.end() ? std::string() : it->second;
  };
  std::string stray;
  if (command == "make") {
    if (!(stray = only({"--name", "--version", "--author", "--description"}))
             .empty())
      return WrongCommandLine{what, "unknown option " + stray};
    if (a.positional.size() != 3)
      return WrongCommandLine{what,
                              "give ORIGINAL-DIR MODDED-DIR OUT.vokramod"};
    if (ExtensionOf(a.positional[2]) != ".vokramod")
      return WrongCommandLine{what, "the package is a .vokramod file"};
    // What goes into the manifest is JSON text.
    for (const char* option :
         {"--name", "--version", "--author", "--description"})
      if (!IsUtf8(value(option)))
        return WrongCommandLine{what,
                                std::string(option) + " is not UTF-8 text"};
    ModMakeRequest r{a.positional[0],       a.positional[1],
                     a.positional[2],       std::nullopt,
                     value("--version"),    value("--author"),
                     value("--description")};
    if (a.values.count("--name")) {
      r.name = value("--name");
      if (r.name->empty())
        return WrongCommandLine{what, "--name must not be empty"};
    }
    return r;
  }
  if (command == "show") {
    if (!(stray = only({"--preview"})).empty())
      return WrongCommandLine{what, "unknown option " + stray};
    if (a.positional.size() != 1)
      return WrongCommandLine{what, "give one PACKAGE"};
    ModShowRequest r{a.positional[0], std::nullopt};
    if (a.values.count("--preview")) {
      const std::string ext = ExtensionOf(value("--preview"));
      if (ext != ".png" && ext != ".bmp")
        return WrongCommandLine{what, "the preview is a .png or a .bmp file"};
      r.preview = value("--preview");
    }
    return r;
  }
  if (!(stray = only({})).empty())
    return WrongCommandLine{what, "unknown option " + stray};
  if (command == "apply") {
    if (a.positional.size() != 1)
      return WrongCommandLine{what, "give one PACKAGE"};
    return ModApplyRequest{a.positional[0], over, downgrade};
  }
  if (command == "remove") {
    if (a.positional.size() != 1)
      return WrongCommandLine{what, "give the NAME of an applied mod"};
    return ModRemoveRequest{a.positional[0], force};
  }
  if (command == "list" || command == "verify") {
    if (!a.positional.empty())
      return WrongCommandLine{what, "takes no arguments"};
    return ModListRequest{command == "verify"};
  }
  return WrongCommandLine{"mod", "unknown command " + command};
}

}  // namespace vokra::cli
