// Benchmark support: a reporter that keeps each benchmark's time per iteration, so a
// program can print the ratio of two figures measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kvbench {

class KeepingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal.
  KeepingReporter();
  void ReportRuns(const std::vector<Run>& runs) override;
  // Real time per iteration in nanoseconds of the benchmark named `name` (its full name,
  // e.g. "BM_Decode/real_time"); 0 when it did not run.
  double NsPerIteration(const std::string& name) const;
  // A user counter of that benchmark (0 when absent).
  double Counter(const std::string& name, const std::string& counter) const;

 private:
  std::map<std::string, Run> runs_;
};

// Runs the registered benchmarks with `reporter` after Initialize; false when an
// argument was not understood.
bool RunBenchmarks(int& argc, char** argv, KeepingReporter& reporter);

}  // namespace kvbench
