/*
 * Lists the picture files, reads them into records and derives the palette to show. InitPictures
 * fills the list, loads the required entries and links the ring; LoadPicture reads a record on
 * demand, also after ReleasePictures has emptied it. All of them but SortedRing, which works on
 * names alone, share one state where pictures are known by list index, so reordering the list
 * would break the ring, the current picture and the required entries.
 */
#include "core/pictures.h"

#include <algorithm>
#include <numeric>

#include "base/files.h"
#include "base/strings.h"
#include "core/errors.h"
#include "core/shell.h"

namespace vokra {

namespace {

PictureState g_state;

// What a picture without pixels shows, so that no reader ever needs to check.
const std::array<uint8_t, kPicturePixelBytes> kBlackPixels{};

// Positions in kRequiredPictureNames, so they must follow any reordering of that array.
constexpr size_t kTitleEntry = 1;
constexpr size_t kFillEntry = 2;

// The old code is cleared first because codes share bits: PE_OPEN (2) or-ed onto PE_READ (4) would
// read as PE_MEMORY (6). Clearing the loaded bit lets a later LoadPicture try again.
void RecordFailure(Picture& picture, uint8_t code) {
  picture.flags = static_cast<uint8_t>(
      (picture.flags & ~(kPictureErrorMask | kPictureLoaded)) | code);
}

}  // namespace

std::span<const uint8_t> Picture::Pixels() const {
  if (block.size() < kPicturePixelBytes) return kBlackPixels;
  return std::span<const uint8_t>(block).first(kPicturePixelBytes);
}

std::span<const uint8_t> Picture::Palette() const {
  if (paletteInBlock && block.size() == kPictureFileSize)
    return std::span<const uint8_t>(block).subspan(kPicturePixelBytes);
  return StandardPalette;
}

// Empty unless the block has the full file size, so a loop over it then does nothing.
std::span<uint8_t> Picture::MutablePalette() {
  if (block.size() != kPictureFileSize) return {};
  return std::span<uint8_t>(block).subspan(kPicturePixelBytes);
}

PictureState& Pictures() { return g_state; }
void ResetPictureState() { g_state = PictureState{}; }

bool IsRequiredPictureName(const std::string& name) {
  return std::any_of(
      kRequiredPictureNames.begin(), kRequiredPictureNames.end(),
      [&](const char* r) { return CompareNoCase(name.c_str(), r) == 0; });
}

const char* PictureErrorText(uint8_t code) {
  switch (code) {
    case PE_OPEN:
      return "Can't open file";
    case PE_READ:
      return "Error reading file";
    case PE_MEMORY:
      return "Not enough memory for picture";
    case PE_SIZE:
      return "Invalid picture size";
    default:
      return "Unknown error";
  }
}

void LoadPicture(Picture& picture) {
  if (picture.Loaded()) return;
  // A required picture is drawn by REPLAY MODE without any check, so a
  // failed reload must leave it its last good pixels and palette.
  const bool keepOnFailure =
      !picture.block.empty() && IsRequiredPictureName(picture.name);
  if (!keepOnFailure) picture.paletteInBlock = false;

  GameFile file =
      OpenGameFile(picture.name, GF_READ | GF_SEQUENTIAL | GF_SHARE_READ);
  if (!file.Valid()) return RecordFailure(picture, PE_OPEN);
  uint64_t size = 0;
  if (!file.Size(size)) return RecordFailure(picture, PE_READ);
  if (size != kPictureFileSize) return RecordFailure(picture, PE_SIZE);

  std::vector<uint8_t> fresh;
  // A block that need not survive a failure is overwritten in place; otherwise the bytes go to a
  // separate buffer that replaces the block only after a complete read.
  const bool readIntoFresh = picture.block.empty() || keepOnFailure;
  if (readIntoFresh && !TryAllocate([&] { fresh.resize(kPictureFileSize); }))
    return RecordFailure(picture, PE_MEMORY);
  std::vector<uint8_t>& target = readIntoFresh ? fresh : picture.block;
  if (!file.Read(target)) {
    // The read may have overwritten part of the block, so it is emptied and Pixels falls back to
    // black.
    if (!keepOnFailure) picture.block = {};
    return RecordFailure(picture, PE_READ);
  }
  file.Close();
  if (readIntoFresh) picture.block = std::move(fresh);
  // Plain assignment also clears the error code of an earlier failure.
  picture.flags = kPictureLoaded;
  picture.paletteInBlock = true;
  // The shift works in place (63 becomes 252) and must run once per read; the Loaded test at the
  // top prevents a second pass.
  for (uint8_t& c : picture.MutablePalette())
    c = static_cast<uint8_t>(c << 2);   // 6-bit file values to 8-bit
  if (picture.textColour >= 0) return;  // chosen once, kept on reloads
  picture.textColour = ChooseLabelColour(picture.block);
}

Picture* CurrentPicture() {
  // Also covers an empty list, where current is 0 and so is the size.
  if (g_state.current >= g_state.list.size()) return nullptr;
  return &g_state.list[g_state.current];
}

void ApplyPictureGamma() {
  auto& st = g_state;
  // Only a differing gamma gets past this test, so a change of picture needs appliedGamma set to
  // kNoGammaApplied, which lies outside the gamma range, to have the palette rebuilt.
  if (st.gamma == st.appliedGamma) return;
  const Picture* picture = CurrentPicture();
  const std::span<const uint8_t> palette =
      picture ? picture->Palette() : std::span<const uint8_t>(StandardPalette);
  for (size_t k = 0; k < st.workPalette.size(); ++k)
    st.workPalette[k] = ApplyGammaToComponent(palette[k], st.gamma);
  st.appliedGamma = st.gamma;
  if (picture && picture->textColour >= 0) {
    // The label keeps its colour at every brightness.
    const auto entry = static_cast<size_t>(picture->textColour) * 3;
    std::copy_n(palette.begin() + static_cast<ptrdiff_t>(entry), 3,
                st.workPalette.begin() + static_cast<ptrdiff_t>(entry));
  }
}

void ReleasePictures() {
  for (Picture& picture : g_state.list) {
    if (IsRequiredPictureName(picture.name)) continue;
    picture.block = {};
    picture.paletteInBlock = false;
    // With the loaded bit gone the next LoadPicture reads the file again, while textColour stays
    // and the label keeps its colour.
    picture.flags &= static_cast<uint8_t>(~kPictureLoaded);
  }
}

const Picture* TitlePicture() {
  const size_t i = g_state.required[kTitleEntry];
  // kNone is the largest size_t, so the bounds test also catches an entry that was not loaded.
  return i < g_state.list.size() ? &g_state.list[i] : nullptr;
}

const Picture* FillPicture() {
  const size_t i = g_state.required[kFillEntry];
  return i < g_state.list.size() ? &g_state.list[i] : nullptr;
}

PictureRing SortedRing(std::span<const std::string> names) {
  PictureRing ring;
  const size_t n = names.size();
  ring.next.resize(n);
  ring.previous.resize(n);
  if (n == 0) return ring;
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t{0});
  // Stable, so names equal but for case keep their listing order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return CompareNoCase(names[a].c_str(), names[b].c_str()) < 0;
  });
  // For "b", "A", "c" the order is 1, 0, 2, so next becomes 2, 0, 1 and the head is 1. A single
  // name links to itself. Adding n before subtracting 1 keeps the unsigned index from wrapping at
  // k = 0.
  for (size_t k = 0; k < n; ++k) {
    ring.next[order[k]] = order[(k + 1) % n];
    ring.previous[order[k]] = order[(k + n - 1) % n];
  }
  ring.head = order[0];
  return ring;
}

bool InitPictures() {
  auto& st = g_state;
  st.list.clear();
  st.required.fill(PictureState::kNone);
  std::array<bool, kRequiredPictureNames.size()> found{};
  const std::vector<std::string> names = ListGameFiles("*.256");
  for (const std::string& name : names) {
    st.list.push_back(Picture{});
    Picture& picture = st.list.back();
    picture.name = name;
    for (size_t e = 0; e < kRequiredPictureNames.size(); ++e) {
      // Once an entry is found, a further name equal but for case is listed as an ordinary
      // picture.
      if (found[e] ||
          CompareNoCase(name.c_str(), kRequiredPictureNames[e]) != 0)
        continue;
      found[e] = true;
      LoadPicture(picture);
      if (picture.ErrorCode()) {
        ReportInitError(Format("Error loading %s", kRequiredPictureNames[e]));
        // Stops at once, before the ring is linked, whereas missing files are all reported and the
        // ring is still built.
        return false;
      }
      // An index stays valid when a later push_back moves the records; a pointer would not.
      st.required[e] = st.list.size() - 1;
    }
  }
  bool ok = true;
  for (size_t e = 0; e < kRequiredPictureNames.size(); ++e) {
    if (found[e]) continue;
    ReportInitError(Format("%s missing!", kRequiredPictureNames[e]));
    ok = false;
  }
  // The list was filled in the order of names, so ring indices are list indices too.
  const PictureRing ring = SortedRing(names);
  for (size_t i = 0; i < st.list.size(); ++i) {
    st.list[i].next = ring.next[i];
    st.list[i].previous = ring.previous[i];
  }
  st.current = ring.head;
  return ok;
}

}  // namespace vokra
