// The vokra command line on any argument vector (the input's bytes split
// at each 0): the reading touches no file and never throws; a wrong
// command line is refused with a message; what it reads is what the
// commands rely on: outputs of their kind's extension, text for JSON in
// UTF-8, numbers within their ranges; and the same words read the same.
// The seeds are the README's command lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "app/vokra_cli.h"
#include "base/strings.h"
#include "formats/sprite_record.h"
#include "fuzz_game.h"

using namespace vokra;
using namespace vokra::cli;

namespace {

using Bytes = std::vector<uint8_t>;

// The abort is what libFuzzer takes for a crash: it saves the input that led here, so every broken
// promise ends in this call, after its message.
[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "command line harness: %s\n", what);
  std::abort();
}

// Ends each word with a 0, the last one too, as LLVMFuzzerTestOneInput expects: "mod", "verify"
// become 3 + 1 + 6 + 1 = 11 bytes.
Bytes Words(std::initializer_list<const char*> words) {
  Bytes out;
  for (const char* w : words) {
    out.insert(out.end(), w, w + std::strlen(w));
    out.push_back(0);
  }
  return out;
}

// The words with the lone byte E9, which is not UTF-8, lead the fuzzer to the text checks for a
// package's name.
std::vector<Bytes> Seeds() {
  return {
      Words({"sheet", "export", "team1", "kit.png", "--background", "4"}),
      Words({"--game", "game", "sheet", "import", "kit.bmp"}),
      Words({"clip", "goals.hil", "goals.gif", "--from", "0.5", "--to", "1.2",
             "--scale", "3"}),
      Words({"mod", "make", "original/", "modded/", "red-kits.vokramod",
             "--name", "Red Kits", "--version", "1.2", "--author", "A Modder",
             "--description", "Red shirts for team 1"}),
      Words({"mod", "show", "red.vokramod", "--preview=sheet.bmp"}),
      Words({"mod", "apply", "blue.vokramod", "--over", "--game=g"}),
      Words({"mod", "remove", "Red Kits", "--force"}),
      Words({"mod", "verify"}),
      Words({"red-kits.vokramod"}),
      Words({"mod", "make", "a", "b", "caf\xE9.vokramod", "--name", "caf\xE9"}),
      Words({"palette", "export", "sprites", "kit.gpl", "--background", "5"}),
      Words({"palette", "export", "picture", "stad", "stad.act"}),
      Words({"palette", "export", "pitch", "wet", "wet.pal"}),
  };
}

// The match is exact, so the lists hold each extension with its dot, spelled as ExtensionOf
// returns it.
bool OfKind(const std::string& name, std::initializer_list<const char*> exts) {
  const std::string ext = ExtensionOf(name);
  for (const char* e : exts)
    if (ext == e) return true;
  return false;
}

// One branch is compiled for each kind of request. A kind with no branch passes unchecked, so a
// new one needs its own here.
void Check(const Request& request) {
  std::visit(
      [](const auto& r) {
        using T = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<T, ShowText>) {
          if (r.text.empty()) Fail("an empty text to show");
        } else if constexpr (std::is_same_v<T, WrongCommandLine>) {
          if (r.message.empty()) Fail("a refusal without a message");
        } else if constexpr (std::is_same_v<T, SheetExportRequest>) {
          if (!OfKind(r.out, {".png", ".bmp"})) Fail("a sheet of no kind");
          if (r.backgroundKey < 0 || r.backgroundKey > 9) Fail("the key");
          if (r.sprites.empty()) Fail("a sheet of no sprites");
          std::vector<bool> seen(kSpriteCount);
          for (int n : r.sprites) {
            // The range is tested first, so that seen is not indexed outside its bounds. Sprites
            // 0, 1, 0 fail at the third, whose mark is already set.
            if (n < 0 || n >= kSpriteCount || seen[n])
              Fail("a sprite out of range or twice");
            seen[n] = true;
          }
        } else if constexpr (std::is_same_v<T, ClipRequest>) {
          if (!OfKind(r.recording, {r.highlight ? ".hil" : ".rpl"}))
            Fail("a recording of another kind");
          // A kind that is neither kApng nor kGif is held to .mp4.
          const char* ext = r.kind == ClipKind::kApng  ? ".png"
                            : r.kind == ClipKind::kGif ? ".gif"
                                                       : ".mp4";
          if (!OfKind(r.out, {ext})) Fail("a clip of another kind");
          if (r.scale < 1 || r.scale > 8) Fail("the scale");
        } else if constexpr (std::is_same_v<T, ModMakeRequest>) {
          if (!OfKind(r.out, {".vokramod"})) Fail("a package of no kind");
          // The name may be left out, but one that is given must not be empty; the version, author
          // and description may be.
          if (r.name && (r.name->empty() || !IsUtf8(*r.name)))
            Fail("a name the manifest cannot hold");
          if (!IsUtf8(r.version) || !IsUtf8(r.author) || !IsUtf8(r.description))
            Fail("a text the manifest cannot hold");
        } else if constexpr (std::is_same_v<T, ModShowRequest>) {
          if (r.preview && !OfKind(*r.preview, {".png", ".bmp"}))
            Fail("a preview of no kind");
        } else if constexpr (std::is_same_v<T, PaletteExportRequest>) {
          if (!OfKind(r.out, {".gpl", ".pal", ".act", ".hex"}))
            Fail("a palette of no kind");
          if (r.backgroundKey < 0 || r.backgroundKey > 9) Fail("the key");
          // Checked whatever the source is, while the picture's name is needed for a picture only.
          if (r.pitchType < 0 || r.pitchType > 6) Fail("the pitch type");
          if (r.source == PaletteSource::kPicture && r.picture.empty())
            Fail("a picture of no name");
        } else if constexpr (std::is_same_v<T, OpenPackageRequest>) {
          if (r.files.empty()) Fail("packages opened that are none");
          for (const std::string& f : r.files)
            if (f.starts_with("--")) Fail("an option opened as a package");
        }
      },
      request);
}

}  // namespace

// WriteSeedsAndExit does not return, so fuzzing starts only when the variable is unset.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS"))
    fuzz::WriteSeedsAndExit(out, Seeds());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Starts with one empty word, so that back() is valid from the first byte; an input of no bytes
  // is read as that one word.
  std::vector<std::string> words(1);
  // The 32nd 0 opens a 33rd word, still empty, and ends the loop; the bytes after it are ignored.
  for (size_t i = 0; i < size && words.size() <= 32; ++i) {
    if (data[i] == 0)
      words.emplace_back();
    else
      words.back() += static_cast<char>(data[i]);
  }
  // A final 0 ends a word and does not begin another, so the empty word it opened is dropped. An
  // empty last argument takes two: "a", 0, 0 gives "a" and "".
  if (size > 0 && data[size - 1] == 0) words.pop_back();
  // Nothing is caught here, so an exception from the parser ends the process and counts as a
  // finding.
  const CommandLine line = ParseCommandLine(words);
  Check(line.request);
  const CommandLine again = ParseCommandLine(words);
  // Compares which kind of request came out and the two game fields, not the values inside the
  // request.
  if (again.request.index() != line.request.index() ||
      again.gameDir != line.gameDir || again.gameGiven != line.gameGiven)
    Fail("the same words read otherwise");
  return 0;
}
