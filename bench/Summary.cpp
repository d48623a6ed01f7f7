/*
 * Turns the measured figures of the trees into three tables and a list of targets, and reduces
 * them to one pass or fail result. PrintSummary takes medians of the samples, or of ratios and
 * differences formed repetition by repetition, then hands each figure to a Verdicts object that
 * prints it and remembers failures. A tree with a fault is reported in the first table, left out
 * of the other two, and makes the result false. The sample vectors are matched by index, so
 * position i must be the same repetition in each.
 */
#include "Summary.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace qzbench {

namespace {

// The format must hold exactly one conversion for a double; text beyond 63 characters is cut off.
std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The median of the per-repetition ratios a[i] / b[i]: each repetition ran its pair side by
// side, so a burst of load elsewhere moves both.
double PairedRatio(const std::vector<double>& a, const std::vector<double>& b) {
  // With a = {10, 30, 20} and b = {20, 20, 20} the ratios are 0.5, 1.5 and 1, so the result is 1.
  // Samples beyond the shorter vector are ignored, and with no usable pair the result is 0.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (b[i] > 0) ratios.push_back(a[i] / b[i]);
  }
  return ratios.empty() ? 0 : Median(ratios);
}

// The median over the repetitions of (a[i] - b[i]) / (b[i] - c[i]): the dump's cost against
// the build's own, each taken from runs side by side.
double PairedDifferenceRatio(const std::vector<double>& a, const std::vector<double>& b,
                             const std::vector<double>& c) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < a.size() && i < b.size() && i < c.size(); ++i) {
    // With a = 150, b = 100 and c = 60 the dump costs 50 and the build 40, a ratio of 1.25. A
    // repetition whose build time is not positive is skipped, since its ratio would be meaningless
    // or a division by zero.
    if (b[i] > c[i]) ratios.push_back((a[i] - b[i]) / (b[i] - c[i]));
  }
  return ratios.empty() ? 0 : Median(ratios);
}

std::vector<double> Differences(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> d;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) d.push_back(a[i] - b[i]);
  return d;
}

// The pointer refers into trees, so it holds only while that vector is unchanged; null means no
// tree has the label.
const TreeFigures* Find(const std::vector<TreeFigures>& trees, const std::string& label) {
  for (const TreeFigures& t : trees) {
    if (t.shape.label == label) return &t;
  }
  return nullptr;
}

// Prints the target lines and gathers their outcome. Judge can turn allPassed_ false, and nothing
// sets it back; Inform prints a figure without a verdict and leaves the outcome alone.
class Verdicts {
 public:
  explicit Verdicts(std::ostream& out) : out_(out) {}
  void Judge(const std::string& what, std::optional<double> value, const char* format,
             double limit) {
    std::string verdict = "not measured";
    // An empty value prints "-" with "not measured" and does not affect allPassed_.
    if (value) {
      // The comparison uses the unrounded value, so 1.004 against a limit of 1 prints as 1.00 and
      // still fails. A value equal to the limit passes.
      const bool pass = *value <= limit;
      allPassed_ = allPassed_ && pass;
      verdict = std::string(pass ? "PASS" : "FAIL") + " (at most " + Format("%g", limit) + ")";
    }
    Print(what, value ? Format(format, *value) : "-", verdict);
  }
  void Inform(const std::string& what, double value, const char* format) {
    Print(what, Format(format, value), "");
  }
  bool allPassed() const { return allPassed_; }

 private:
  void Print(const std::string& what, const std::string& figure, const std::string& verdict) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-58s %10s  %s", what.c_str(), figure.c_str(),
                  verdict.c_str());
    out_ << line << '\n';
  }
  std::ostream& out_;
  bool allPassed_ = true;
};

}  // namespace

// Takes its argument by value because it sorts it, which leaves the caller's samples in repetition
// order for the paired ratios. An even count averages the middle two: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Labels are matched exactly, so renaming a tree's shape silently drops its limit; PrintSummary
// takes 0 as "no target" and prints no line for it.
double SingleThreadLimit(const std::string& label) {
  if (label == "flat_20000") return 1.02;
  if (label == "nested_100000_in_2000") return 1.31;
  if (label == "nested_1000000_in_10000") return 1.33;
  if (label == "flat_1000000") return 1.32;
  return 0;
}

bool PrintSummary(const std::vector<TreeSeries>& series, const std::vector<TreeFigures>& trees,
                  unsigned cores, std::ostream& out) {
  // Records tree faults only; missed targets are kept by the Verdicts object, and the two are
  // combined at the end.
  bool allWell = true;
  char line[320];
  out << "\nMedians per tree in ms (host = qzhost --registry HIVE </dev/null: start-up, build, "
         "release,\nwith the scan's threads and with one (QZ_SCAN_THREADS=1); find = find TREE "
         "-name '*.pas';\nbfs = bfs TREE -name '*.pas'; fd = fdfind -u -g '*.pas' TREE; floor = "
         "a walk with readdir\nand d_type, no stat):\n";
  std::snprintf(line, sizeof line, "  %-24s %9s %9s %9s %9s %9s %9s %9s %8s %8s\n", "tree", "items",
                "host", "1 thread", "find", "bfs", "fd", "floor", "peak MB", "threads");
  out << line;
  for (const TreeFigures& t : trees) {
    if (!t.fault.empty()) {
      out << "  " << t.shape.label << ": FAILED: " << t.fault << '\n';
      allWell = false;
      continue;
    }
    std::snprintf(line, sizeof line, "  %-24s %9zu %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %8.1f %8d\n",
                  t.shape.label.c_str(), t.items, Median(t.hostMs), Median(t.singleMs),
                  Median(t.findMs), Median(t.bfsMs), Median(t.fdMs), Median(t.floorMs),
                  t.hostPeakMb, t.threads);
    out << line;
  }

  out << "\nRatios (medians of the per-repetition ratios) and the heap per menu item, at the "
         "build's\npeak and after it:\n";
  std::snprintf(line, sizeof line, "  %-24s %9s %9s %9s %9s %9s %9s %10s %9s %9s\n", "tree",
                "host/find", "host/bfs", "host/fd", "1t/find", "1t/bfs", "1t/fd", "floor/find",
                "peak B", "after B");
  out << line;
  for (const TreeFigures& t : trees) {
    if (!t.fault.empty()) continue;
    std::snprintf(
        line, sizeof line, "  %-24s %9.2f %9.2f %9.2f %9.2f %9.2f %9.2f %10.2f %9.1f %9.1f\n",
        t.shape.label.c_str(), PairedRatio(t.hostMs, t.findMs), PairedRatio(t.hostMs, t.bfsMs),
        PairedRatio(t.hostMs, t.fdMs), PairedRatio(t.singleMs, t.findMs),
        PairedRatio(t.singleMs, t.bfsMs), PairedRatio(t.singleMs, t.fdMs),
        PairedRatio(t.floorMs, t.findMs), t.peakBytesPerItem, t.bytesPerItem);
    out << line;
  }

  out << "\nThe build's own time (host - start-up alone) and `menu --json` (host with the dump -\n"
         "host), medians of the differences, and the peak memory the dump adds:\n";
  std::snprintf(line, sizeof line, "  %-24s %12s %9s %10s %9s %11s\n", "tree", "start-up ms",
                "build ms", "dump ms", "dump/build", "dump +MB");
  out << line;
  for (const TreeFigures& t : trees) {
    if (!t.fault.empty()) continue;
    // The build and dump columns are medians of per-repetition differences, which need not equal
    // the difference of the medians shown in the first table.
    std::snprintf(
        line, sizeof line, "  %-24s %12.1f %9.1f %10.1f %9.2f %11.1f\n", t.shape.label.c_str(),
        Median(t.startUpMs), Median(Differences(t.hostMs, t.startUpMs)),
        Median(Differences(t.dumpHostMs, t.hostMs)),
        PairedDifferenceRatio(t.dumpHostMs, t.hostMs, t.startUpMs), t.dumpPeakMb - t.hostPeakMb);
    out << line;
  }

  const bool enoughCores = cores >= kCoresJudged;
  out << "\nTargets"
      << (enoughCores ? ""
                      : " (those for 4 cores are shown, not judged, on " + std::to_string(cores) +
                            " cores)")
      << ":\n";
  Verdicts verdicts(out);
  // A target for a machine of 4 cores: judged there, shown on a smaller one.
  auto judgeOnCores = [&](const std::string& what, std::optional<double> value, double limit) {
    // On a smaller machine the figure goes through Inform, so missing such a target there cannot
    // make the run fail.
    if (enoughCores) {
      verdicts.Judge(what, value, "%.2f", limit);
    } else if (value) {
      verdicts.Inform(what + " (at most " + Format("%g", limit) + " on 4 cores)", *value, "%.2f");
    }
  };
  for (const TreeFigures& t : trees) {
    if (!t.fault.empty()) continue;
    const std::string ratio = "host / find, " + t.shape.label;
    if (t.judged) {
      judgeOnCores(ratio, PairedRatio(t.hostMs, t.findMs), kMaxHostOverFind);
    } else {
      verdicts.Inform(ratio + " (information)", PairedRatio(t.hostMs, t.findMs), "%.2f");
    }
  }
  for (const TreeFigures& t : trees) {
    // The flat trees, which have no sub-directories, get no bfs target.
    if (t.fault.empty() && t.judged && t.shape.directories > 0)
      judgeOnCores("host / bfs, " + t.shape.label, PairedRatio(t.hostMs, t.bfsMs), kMaxHostOverBfs);
  }
  {
    const TreeFigures* small = Find(trees, "nested_100000_in_2000");
    const TreeFigures* large = Find(trees, "nested_1000000_in_10000");
    if (small != nullptr && large != nullptr && small->fault.empty() && large->fault.empty()) {
      // Dividing by the item count removes the difference in size. For example, 500 ms for
      // 1,000,000 items against 40 ms for 100,000 is 0.0005 / 0.0004 = 1.25, above the limit of
      // 1.1.
      const double growth = (Median(large->hostMs) / static_cast<double>(large->items)) /
                            (Median(small->hostMs) / static_cast<double>(small->items));
      judgeOnCores("time per item, nested 100k -> 1M", growth, kMaxPerItemGrowth);
    }
  }
  for (const TreeFigures& t : trees) {
    // Judged whatever the number of cores, because these runs use a single scan thread.
    const double limit = SingleThreadLimit(t.shape.label);
    if (t.fault.empty() && limit > 0)
      verdicts.Judge("one thread: host / find, " + t.shape.label, PairedRatio(t.singleMs, t.findMs),
                     "%.2f", limit);
  }
  for (const TreeFigures& t : trees) {
    // With a limit of 0, a single thread left behind fails the target.
    if (t.fault.empty())
      verdicts.Judge("threads left running after the build, " + t.shape.label, t.threadsLeft,
                     "%.0f", 0);
  }
  for (const TreeSeries& s : series) {
    // Starts at 1 because each shape is compared with the one before it; a series of one shape
    // prints nothing.
    for (std::size_t i = 1; i < s.shapes.size(); ++i) {
      const TreeFigures* a = Find(trees, s.shapes[i - 1].label);
      const TreeFigures* b = Find(trees, s.shapes[i].label);
      // Stays empty when either tree is absent or failed, which Judge shows as not measured.
      // Otherwise 100 ms growing to 230 ms gives 2.30 and fails the limit of 2.2.
      std::optional<double> growth;
      if (a != nullptr && b != nullptr && a->fault.empty() && b->fault.empty())
        growth = Median(b->hostMs) / Median(a->hostMs);
      verdicts.Judge("host time, " + s.shapes[i - 1].label + " -> " + s.shapes[i].label, growth,
                     "%.2f", kMaxDoublingRatio);
    }
  }
  for (const TreeFigures& t : trees) {
    if (!t.fault.empty()) continue;
    const std::string what = "peak heap per menu item, " + t.shape.label;
    // The choice goes by the shape's file count, not by the number of menu items built; smaller
    // trees are shown for information.
    if (t.shape.files >= 1000000) {
      verdicts.Judge(what, t.peakBytesPerItem, "%.1f", kMaxPeakBytesPerItem);
    } else {
      verdicts.Inform(what + " (information)", t.peakBytesPerItem, "%.1f");
    }
  }
  for (const TreeFigures& t : trees) {
    if (t.fault.empty())
      verdicts.Judge("heap per menu item after the build, " + t.shape.label, t.bytesPerItem, "%.1f",
                     kMaxBytesPerItem);
  }
  for (const TreeFigures& t : trees) {
    if (!t.fault.empty()) continue;
    const double ratio = PairedDifferenceRatio(t.dumpHostMs, t.hostMs, t.startUpMs);
    if (t.shape.label == "nested_100000_in_2000") {
      verdicts.Judge("menu --json / build, " + t.shape.label, ratio, "%.2f", kMaxDumpOverBuild);
    } else {
      verdicts.Inform("menu --json / build, " + t.shape.label + " (information)", ratio, "%.2f");
    }
  }
  for (const TreeFigures& t : trees) {
    if (t.fault.empty() && t.shape.files >= 1000000)
      verdicts.Inform("peak memory (MB) of qzhost, " + t.shape.label, t.hostPeakMb, "%.1f");
  }
  return allWell && verdicts.allPassed();
}

}  // namespace qzbench
