// The zip reader on any bytes, under small limits so that a bomb shows as
// memory: a refusal has a reason and no entries; what is accepted stays
// within the limits, has names the writer's reader accepts, and comes back
// the same through WriteZip and ReadZip. The seeds are archives of our
// writer and ones with folder entries and data descriptors built here.
#include "formats/zip.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/little_endian.h"
#include "fuzz_game.h"

using namespace vokra;

namespace {

using Bytes = std::vector<uint8_t>;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "zip harness: %s\n", what);
  std::abort();
}

constexpr ZipLimits kLimits{1u << 20, 4u << 20, 512};

// Our archive of entries with its first entry's data behind a data
// descriptor: the flag in both headers, the local CRC and sizes 0.
Bytes WithDescriptor(const std::vector<ZipEntry>& entries) {
  Bytes zip = WriteZip(entries);
  const size_t central = GetLe32(zip, zip.size() - 22 + 16);
  const size_t nameLength = GetLe16(zip, 26);
  const size_t packed = GetLe32(zip, 18);
  Bytes descriptor;
  AppendLe32(descriptor, 0x08074b50);
  for (size_t at : {14u, 18u, 22u}) AppendLe32(descriptor, GetLe32(zip, at));
  for (size_t at : {14u, 18u, 22u}) PutLe32(zip, at, 0);
  PutLe16(zip, 6, 8);
  PutLe16(zip, central + 8, 8);
  const size_t end = 30 + nameLength + packed;
  zip.insert(zip.begin() + static_cast<ptrdiff_t>(end), descriptor.begin(),
             descriptor.end());
  // Everything after the first entry moved by the descriptor.
  size_t at = central + descriptor.size();
  const size_t count = GetLe16(zip, zip.size() - 22 + 10);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t local = GetLe32(zip, at + 42);
    if (local > 0)
      PutLe32(zip, at + 42, local + static_cast<uint32_t>(descriptor.size()));
    at += 46 + GetLe16(zip, at + 28) + GetLe16(zip, at + 30) +
          GetLe16(zip, at + 32);
  }
  PutLe32(zip, zip.size() - 22 + 16,
          static_cast<uint32_t>(central + descriptor.size()));
  return zip;
}

std::vector<Bytes> Seeds() {
  const auto text = [](const std::string& s) {
    return Bytes(s.begin(), s.end());
  };
  Bytes noise(700);
  uint32_t seed = 5;
  for (uint8_t& b : noise)
    b = static_cast<uint8_t>((seed = seed * 69069 + 1) >> 24);
  const std::vector<ZipEntry> mod = {
      {"manifest.json", text("{\"name\": \"Red kits\", \"items\": 2}")},
      {"sprites/0012.bmp", Bytes(900, 3)},
      {"sprites/noise.bin", noise},
      {"\xc3\xa9quipe.txt", {}}};
  std::vector<Bytes> seeds = {
      WriteZip(mod), WithDescriptor(mod), WriteZip(std::vector<ZipEntry>{}),
      WriteZip(std::vector<ZipEntry>{{"a", text("aaaaaaaaaaaaaaaa")}})};
  // A folder entry ahead of a file, and a comment.
  Bytes folders = WriteZip(
      std::vector<ZipEntry>{{"pitch/", {}}, {"pitch/1.dat", Bytes(300, 9)}});
  const std::string comment = "a comment";
  PutLe16(folders, folders.size() - 2, static_cast<uint16_t>(comment.size()));
  folders.insert(folders.end(), comment.begin(), comment.end());
  seeds.push_back(folders);
  return seeds;
}

void Check(std::span<const uint8_t> archive) {
  const ZipRead read = ReadZip(archive, kLimits);
  if (read.ok() != read.reason.empty()) Fail("a refusal without a reason");
  if (!read.ok()) {
    if (!read.entries.empty()) Fail("a refused archive kept entries");
    return;
  }
  size_t total = 0;
  for (const ZipEntry& e : read.entries) {
    if (e.data.size() > kLimits.maxEntry) Fail("an entry over the limit");
    total += e.data.size();
    if (!ZipNameProblem(e.name).empty()) Fail("an accepted name is a problem");
  }
  if (total > kLimits.maxTotal) Fail("the entries over the total limit");
  if (read.entries.size() > kLimits.maxEntries) Fail("too many entries");
  const Bytes again = WriteZip(read.entries);
  const ZipRead back = ReadZip(again, kLimits);
  if (!back.ok()) Fail("our own archive of accepted entries is refused");
  if (back.entries != read.entries) Fail("the entries changed on the way back");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* out = std::getenv("VOKRA_FUZZ_SEEDS")) {
    const std::vector<Bytes> seeds = Seeds();
    for (size_t i = 0; i < seeds.size(); ++i)
      if (!ReadZip(seeds[i], kLimits).ok()) Fail("a seed does not read");
    fuzz::WriteSeedsAndExit(out, seeds);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(std::span<const uint8_t>(data, size));
  return 0;
}
