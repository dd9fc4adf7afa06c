#pragma once
// A console reporter that also keeps each benchmark's adjusted real time by name, so a program can
// print its ratios (the figures bench/measure.sh reads) after the usual table. `run_benchmarks`
// is the whole main of such a program: run, then `after(reporter)`.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

class TimingReporter : public benchmark::ConsoleReporter {
 public:
  TimingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (auto& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  // The time of `name`, with or without the options benchmark appends ("/min_time:...").
  std::optional<double> time(const std::string& name) const {
    for (auto& [n, t] : times_)
      if (n == name || n.rfind(name + "/", 0) == 0) return t;
    return std::nullopt;
  }

 private:
  std::map<std::string, double> times_;
};

inline int run_benchmarks(int argc, char** argv, const std::function<void(const TimingReporter&)>& after) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TimingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  after(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
