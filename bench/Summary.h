// The results of a benchmark run and the project's targets checked against them.
//
// CapturingReporter prints like the console reporter (in colour on a terminal) and keeps, for
// every benchmark, its median real time (the "median" aggregate of a repeated benchmark, else
// the median of its runs) and the counters that go with it; PrintSummary then prints the
// ratios the project cares about with PASS or FAIL for each target.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "GeneratedTrees.h"

namespace qzbench {

struct MeasuredRun {
  double milliseconds = 0;  // real time per iteration
  std::map<std::string, double> counters;
};

class CapturingReporter : public benchmark::ConsoleReporter {
 public:
  CapturingReporter();
  void ReportRuns(const std::vector<Run>& reports) override;

  // The run of the benchmark registered under name, or empty when it did not run or
  // reported an error.
  std::optional<MeasuredRun> Find(const std::string& name) const;
  // Whether some benchmark reported an error.
  bool anyError() const { return anyError_; }

 private:
  struct Collected {
    std::vector<double> milliseconds;
    std::map<std::string, double> counters;
    bool fromMedian = false;
  };
  std::map<std::string, Collected> runs_;
  bool anyError_ = false;
};

// The project's targets.
inline constexpr double kMaxBuildOverWalk = 2.0;   // on the reference trees
inline constexpr double kMaxDoublingRatio = 2.2;   // build time when the files double
inline constexpr double kMaxBytesPerItem = 512.0;  // heap per menu item

struct TreeSeries {
  std::string name;               // "flat", "nested"
  std::vector<TreeShape> shapes;  // ascending; each has twice the files of the one before
  std::size_t reference = 0;      // the index of the tree on which build / walk is judged
};

// Prints the summary; returns whether every target that was measured passed (a benchmark
// left out by a filter, or one that failed, gives no figure).
bool PrintSummary(const CapturingReporter& results, const std::vector<TreeSeries>& series,
                  std::ostream& out);

}  // namespace qzbench
