// Benchmark support: the reporter that keeps the figures.
#include "bench/bench_support.h"

#include <unistd.h>

namespace kvbench {

// Keeps the results of successful benchmark runs by name while still printing the usual console
// table. RunBenchmarks hands the reporter to the library, which calls ReportRuns with finished
// runs; the two lookups then read the map filled there, so they give 0 before that.
KeepingReporter::KeepingReporter()
    : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void KeepingReporter::ReportRuns(const std::vector<Run>& runs) {
  // Aggregates such as means are left out, and a repeated name keeps its latest run.
  for (const Run& r : runs)
    if (r.run_type == Run::RT_Iteration && !r.error_occurred) runs_.insert_or_assign(r.benchmark_name(), r);
  ConsoleReporter::ReportRuns(runs);
}

double KeepingReporter::NsPerIteration(const std::string& name) const {
  auto it = runs_.find(name);
  // With 2.5 in microseconds the result is 2.5 * 1e9 / 1e6 = 2500.
  if (it == runs_.end() || it->second.iterations == 0) return 0;
  // Times are kept in the run's own unit; make them nanoseconds.
  return it->second.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(it->second.time_unit);
}

double KeepingReporter::Counter(const std::string& name, const std::string& counter) const {
  auto it = runs_.find(name);
  if (it == runs_.end()) return 0;
  auto c = it->second.counters.find(counter);
  return c == it->second.counters.end() ? 0 : static_cast<double>(c->second);
}

bool RunBenchmarks(int& argc, char** argv, KeepingReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

}  // namespace kvbench
