// The figures of one benchmark run and the project's targets checked against them.
//
// TreeFigures holds what was measured on one tree: the in-process build's heap per item (at its
// peak and after it) and threads, and the repeated end-to-end runs (qzhost with its threads and
// with one, find, bfs, fd and the listing floor, taken in turn, so each repetition is one
// side-by-side sample). PrintSummary prints tables of the medians and ratios and then every
// target with PASS or FAIL.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "GeneratedTrees.h"

namespace qzbench {

// The project's targets.
inline constexpr double kMaxHostOverFind = 1.0;  // end to end, on the judged trees
inline constexpr double kMaxHostOverBfs = 1.0;   // end to end, on the judged nested trees
// Time per item from nested_100000_in_2000 to nested_1000000_in_10000.
inline constexpr double kMaxPerItemGrowth = 1.1;
// The targets above hold for a machine with at least this many cores; on fewer they are shown.
inline constexpr unsigned kCoresJudged = 4;
inline constexpr double kMaxDoublingRatio = 2.2;       // build time when the files double
inline constexpr double kMaxPeakBytesPerItem = 160.0;  // heap at the build's peak, 1M items
inline constexpr double kMaxBytesPerItem = 256.0;      // heap per menu item after the build
inline constexpr double kMaxDumpOverBuild = 1.0;       // menu --json against the build, end to end

// With one scan thread, host / find on each judged tree at most what the build gave before
// the scan read ahead on threads; 0 for a tree without such a limit.
double SingleThreadLimit(const std::string& label);

struct TreeSeries {
  std::string name;
  std::vector<TreeShape> shapes;  // ascending; each has twice the files of the one before
};

struct TreeFigures {
  TreeShape shape;
  bool judged = false;                   // one of the shapes the ratio to find is judged on
  std::size_t items = 0;                 // menu items built, the root included
  double bytesPerItem = 0;               // heap after the build
  double peakBytesPerItem = 0;           // heap at the build's peak
  int threads = 0;                       // the most threads the build ran at once, its own included
  int threadsLeft = 0;                   // threads the build left running
  std::vector<double> hostMs, singleMs;  // the host, with its threads and with one
  std::vector<double> findMs, bfsMs, fdMs;  // the other tools
  std::vector<double> floorMs;              // the benchmark's own bare walk
  std::vector<double> startUpMs;            // the host with a hive without entries
  std::vector<double> dumpHostMs;           // the host, and then `menu` with --json
  double hostPeakMb = 0;                    // the largest of the repetitions
  double dumpPeakMb = 0;                    // the same, of the runs with the dump
  std::string fault;                        // empty when every step succeeded
};

double Median(std::vector<double> values);

// Prints the table and the targets; returns whether every target passed and no tree failed.
// cores: the machine's, which decide whether the targets for 4 cores are judged or shown.
bool PrintSummary(const std::vector<TreeSeries>& series, const std::vector<TreeFigures>& trees,
                  unsigned cores, std::ostream& out);

}  // namespace qzbench
