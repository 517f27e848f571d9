// Hashing a game file as applying a mod does (a few MB at once), and
// reading and writing a mod-sized archive. bench/sha256_speed.sh measures
// the same hashing against sha256sum.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "base/sha256.h"
#include "formats/zip.h"

namespace vokra::bench {
namespace {

std::vector<uint8_t> GameLikeBytes(size_t n) {
  std::vector<uint8_t> b(n);
  uint32_t seed = 1;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Runs of a colour with noise between, as sprite data has.
    b[i] = (i / 64) % 3 == 0 ? static_cast<uint8_t>(seed >> 24)
                             : static_cast<uint8_t>(i / 512);
  }
  return b;
}

void Sha256File(benchmark::State& state) {
  const std::vector<uint8_t> data = GameLikeBytes(4u << 20);
  for (auto _ : state) {
    const Sha256Digest d = Sha256Of(data);
    benchmark::DoNotOptimize(d.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(data.size()));
}
BENCHMARK(Sha256File)->Name("Sha256/File4MB");

std::vector<ZipEntry> ModLikeEntries() {
  std::vector<ZipEntry> entries;
  entries.push_back({"manifest.json", std::vector<uint8_t>(2000, '{')});
  for (int i = 0; i < 40; ++i)
    entries.push_back({"sprites/" + std::to_string(i) + ".bmp",
                       GameLikeBytes(20000 + 1000 * i)});
  return entries;
}

void ZipWriteMod(benchmark::State& state) {
  const std::vector<ZipEntry> entries = ModLikeEntries();
  for (auto _ : state) {
    const std::vector<uint8_t> zip = WriteZip(entries);
    benchmark::DoNotOptimize(zip.data());
  }
}
BENCHMARK(ZipWriteMod)->Name("Zip/WriteMod");

void ZipReadMod(benchmark::State& state) {
  const std::vector<ZipEntry> entries = ModLikeEntries();
  const std::vector<uint8_t> zip = WriteZip(entries);
  for (auto _ : state) {
    const ZipRead read = ReadZip(zip);
    if (!read.ok() || read.entries.size() != entries.size()) {
      state.SkipWithError("the mod does not read back");
      break;
    }
    benchmark::DoNotOptimize(read.entries.data());
  }
  state.counters["zip_bytes"] = static_cast<double>(zip.size());
}
BENCHMARK(ZipReadMod)->Name("Zip/ReadMod");

}  // namespace
}  // namespace vokra::bench
