// The benchmarks' own main: Google Benchmark's report as usual, then one
// table of every result as a ratio to its baseline measured in the same run
// (a 64000-byte memcpy; the palette-and-magnify conversion into the
// window's image), with the ratio we aim for where there is one; then the
// results that are compared with another (ours and libpng's PNG reading,
// a clip's frame and the time it lasts). With
// --benchmark_repetitions, each time in the table is the median.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr const char kMemcpy[] = "Baseline/Memcpy64000";
constexpr const char kConvert[] = "Baseline/PaletteMagnify";

// The ratio to the memcpy that each frame should stay within.
const std::map<std::string, double>& Goals() {
  static const std::map<std::string, double> goals = {
      {"Frame/Sprite", 3},
      {"Frame/Picture", 3},
      {"Frame/Pattern", 3},
      {"Frame/ReplayMenu", 3},
      {"Frame/TestMode", 3},
      {"Frame/PitchCacheHit", 3},
      {"Frame/PitchCacheHitGridNumbers", 3},
      {"Frame/Playback", 6},
      {"Frame/SpriteZoomed", 10},
      {"Frame/HelpOverlay", 8},
      {"Frame/PitchRebuildGridNumbers", 10},
  };
  return goals;
}

// Results measured against another result of the same run (or against the
// 1/70 s a frame of the game lasts, kFrameTime), with the ratio we aim for.
constexpr const char kFrameTime[] = "a frame time (1/70 s)";
struct Versus {
  const char* baseline;
  double goal;
};
const std::vector<std::pair<std::string, Versus>>& Comparisons() {
  static const std::vector<std::pair<std::string, Versus>> comparisons = {
      {"Png/DecodePitch", {"Png/DecodePitchLibpng", 1.5}},
      {"Png/EncodePitch", {"Png/EncodePitchLibpng", 1.5}},
      {"Apng/ReplayFrame", {kFrameTime, 0.01}},
  };
  return comparisons;
}

class TableReporter : public benchmark::ConsoleReporter {
 public:
  explicit TableReporter(bool tableOnly) : tableOnly_(tableOnly) {}
  bool ReportContext(const Context& context) override {
    return tableOnly_ || ConsoleReporter::ReportContext(context);
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    if (!tableOnly_) ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) {
        failed_ = true;
        continue;
      }
      // With repetitions, the median of them: this machine's neighbours
      // make single runs swing by half and more.
      const bool median =
          run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = run.run_name.str();
      if (!median && medians_.count(name)) continue;
      if (median) medians_.insert(name);
      if (!times_.count(name)) order_.push_back(name);
      times_[name] = run.GetAdjustedRealTime() /
                     benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
    }
  }

  void PrintTable() const {
    const auto at = [this](const char* name) {
      const auto it = times_.find(name);
      return it == times_.end() ? 0.0 : it->second;
    };
    const double memcpyNs = at(kMemcpy), convertNs = at(kConvert);
    std::printf("%s%-34s %14s %12s %14s %8s\n", tableOnly_ ? "" : "\n",
                "benchmark", "time", "x memcpy", "x conversion", "goal");
    for (const std::string& name : order_) {
      const double ns = times_.at(name);
      char time[32];
      if (ns >= 1e6)
        std::snprintf(time, sizeof time, "%.2f ms", ns / 1e6);
      else
        std::snprintf(time, sizeof time, "%.2f us", ns / 1e3);
      std::string goal = "";
      const auto g = Goals().find(name);
      if (g != Goals().end() && memcpyNs > 0) {
        goal = (ns / memcpyNs <= g->second ? "<= " : "MISS ") +
               std::to_string(static_cast<int>(g->second)) + "x";
      }
      std::printf("%-34s %14s %12.2f %14.3f %8s\n", name.c_str(), time,
                  memcpyNs > 0 ? ns / memcpyNs : 0.0,
                  convertNs > 0 ? ns / convertNs : 0.0, goal.c_str());
    }
  }
  void PrintComparisons() const {
    bool header = false;
    for (const auto& [name, versus] : Comparisons()) {
      const auto it = times_.find(name);
      const bool frameTime = std::string(versus.baseline) == kFrameTime;
      const auto base = times_.find(versus.baseline);
      if (it == times_.end() || (!frameTime && base == times_.end())) continue;
      if (!header) {
        std::printf("\n%-34s %-26s %10s %8s\n", "benchmark", "compared with",
                    "ratio", "goal");
        header = true;
      }
      const double ratio = it->second / (frameTime ? 1e9 / 70 : base->second);
      char goal[32];
      std::snprintf(goal, sizeof goal, "%s%g",
                    ratio <= versus.goal ? "<= " : "MISS ", versus.goal);
      std::printf("%-34s %-26s %10.4f %8s\n", name.c_str(), versus.baseline,
                  ratio, goal);
    }
  }
  bool failed() const { return failed_; }

 private:
  std::vector<std::string> order_;
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
  bool failed_ = false;
  bool tableOnly_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // --table: only the table, without Google Benchmark's own report.
  bool tableOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--table") {
      tableOnly = true;
      for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
      --argc;
      break;
    }
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  TableReporter reporter(tableOnly);
  // The baselines run in every run, whatever the filter picks, so that
  // every ratio is to a measurement of this machine now.
  std::string filter = benchmark::GetBenchmarkFilter();
  if (filter.empty() || filter == "all") filter = ".";
  benchmark::RunSpecifiedBenchmarks(&reporter, "^Baseline/|" + filter);
  reporter.PrintTable();
  reporter.PrintComparisons();
  benchmark::Shutdown();
  return reporter.failed() ? 1 : 0;
}
