// The figures of one benchmark run and the project's targets checked against them.
//
// TreeFigures holds what was measured on one tree: the in-process build's heap per item, and
// the repeated end-to-end runs (qzhost, find and the listing floor, taken in turn, so each
// repetition is one side-by-side sample). PrintSummary prints a table of the medians and then
// every target with PASS or FAIL.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "GeneratedTrees.h"

namespace qzbench {

// The project's targets.
inline constexpr double kMaxHostOverFind = 1.5;    // end to end, on the judged trees
inline constexpr double kMaxDoublingRatio = 2.2;   // build time when the files double
inline constexpr double kMaxBytesPerItem = 256.0;  // heap per menu item
inline constexpr double kMaxDumpOverBuild = 1.0;   // menu --json against the build, end to end

struct TreeSeries {
  std::string name;
  std::vector<TreeShape> shapes;  // ascending; each has twice the files of the one before
};

struct TreeFigures {
  TreeShape shape;
  bool judged = false;    // one of the shapes the ratio to find is judged on
  std::size_t items = 0;  // menu items built, the root included
  double bytesPerItem = 0;
  std::vector<double> hostMs, findMs, floorMs;  // one entry per repetition
  std::vector<double> startUpMs;                // the host with a hive without entries
  std::vector<double> dumpHostMs;               // the host, and then `menu` with --json
  double hostPeakMb = 0;                        // the largest of the repetitions
  double dumpPeakMb = 0;                        // the same, of the runs with the dump
  std::string fault;                            // empty when every step succeeded
};

double Median(std::vector<double> values);

// Prints the table and the targets; returns whether every target passed and no tree failed.
bool PrintSummary(const std::vector<TreeSeries>& series, const std::vector<TreeFigures>& trees,
                  std::ostream& out);

}  // namespace qzbench
