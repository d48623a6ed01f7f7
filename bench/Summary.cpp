#include "Summary.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace qzbench {

namespace {

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One line of the summary: what was measured, the figure, and its verdict against a limit
// (none for figures shown for information only).
class Lines {
 public:
  explicit Lines(std::ostream& out) : out_(out) {}

  void Judge(const std::string& what, std::optional<double> value, const char* format,
             double limit) {
    std::string verdict;
    if (!value) {
      verdict = "not measured";
    } else if (*value <= limit) {
      verdict = "PASS (at most " + Format("%g", limit) + ")";
    } else {
      verdict = "FAIL (at most " + Format("%g", limit) + ")";
      allPassed_ = false;
    }
    Print(what, value ? Format(format, *value) : "-", verdict);
  }
  void Inform(const std::string& what, std::optional<double> value, const char* format) {
    Print(what, value ? Format(format, *value) : "-", "");
  }
  bool allPassed() const { return allPassed_; }

 private:
  void Print(const std::string& what, const std::string& figure, const std::string& verdict) {
    char line[256];
    std::snprintf(line, sizeof line, "  %-62s %10s  %s", what.c_str(), figure.c_str(),
                  verdict.c_str());
    out_ << line << '\n';
  }
  std::ostream& out_;
  bool allPassed_ = true;
};

std::optional<double> Ratio(const std::optional<MeasuredRun>& a,
                            const std::optional<MeasuredRun>& b) {
  if (!a || !b || b->milliseconds <= 0) return std::nullopt;
  return a->milliseconds / b->milliseconds;
}

std::optional<double> Counter(const std::optional<MeasuredRun>& run, const std::string& name) {
  if (!run) return std::nullopt;
  auto found = run->counters.find(name);
  if (found == run->counters.end()) return std::nullopt;
  return found->second;
}

}  // namespace

CapturingReporter::CapturingReporter()
    : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

void CapturingReporter::ReportRuns(const std::vector<Run>& reports) {
  ConsoleReporter::ReportRuns(reports);
  for (const Run& run : reports) {
    if (run.error_occurred) {
      anyError_ = true;
      continue;
    }
    // Repeated benchmarks report their median; single runs report their iterations.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type != Run::RT_Iteration && !median) continue;
    Collected& collected = runs_[run.run_name.function_name];
    if (median) collected = Collected{};
    if (collected.fromMedian && !median) continue;
    collected.fromMedian = median;
    collected.milliseconds.push_back(run.GetAdjustedRealTime() * 1e3 /
                                     benchmark::GetTimeUnitMultiplier(run.time_unit));
    collected.counters.clear();
    for (const auto& [name, counter] : run.counters) collected.counters[name] = counter.value;
  }
}

std::optional<MeasuredRun> CapturingReporter::Find(const std::string& name) const {
  auto found = runs_.find(name);
  if (found == runs_.end() || found->second.milliseconds.empty()) return std::nullopt;
  return MeasuredRun{Median(found->second.milliseconds), found->second.counters};
}

bool PrintSummary(const CapturingReporter& results, const std::vector<TreeSeries>& series,
                  std::ostream& out) {
  Lines lines(out);
  out << "\nSummary (median real time per iteration)\n";
  for (const TreeSeries& s : series) {
    out << s.name << ":\n";
    for (std::size_t i = 0; i < s.shapes.size(); ++i) {
      const std::string& label = s.shapes[i].label;
      const auto build = results.Find("BM_MenuBuild/" + label);
      const auto walk = results.Find("BM_BareWalk/" + label);
      const auto find = results.Find("BM_Find/" + label);
      const std::string ratio = "build / bare walk, " + label;
      if (i == s.reference) {
        lines.Judge(ratio, Ratio(build, walk), "%.2f", kMaxBuildOverWalk);
      } else {
        lines.Inform(ratio, Ratio(build, walk), "%.2f");
      }
      lines.Inform("build / find, " + label, Ratio(build, find), "%.2f");
      lines.Judge("bytes per item, " + label, Counter(build, "bytes_per_item"), "%.0f",
                  kMaxBytesPerItem);
      if (i > 0) {
        const std::string step = s.shapes[i - 1].label + " -> " + label;
        const auto smallerBuild = results.Find("BM_MenuBuild/" + s.shapes[i - 1].label);
        const auto smallerWalk = results.Find("BM_BareWalk/" + s.shapes[i - 1].label);
        lines.Judge("build time ratio, " + step, Ratio(build, smallerBuild), "%.2f",
                    kMaxDoublingRatio);
        lines.Inform("bare walk time ratio, " + step, Ratio(walk, smallerWalk), "%.2f");
      }
    }
  }
  out << (lines.allPassed() ? "All measured targets PASS\n" : "Some targets FAIL\n");
  return lines.allPassed();
}

}  // namespace qzbench
