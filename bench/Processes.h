// Timed child processes and the listing floor, for the end-to-end figures of the benchmark.
//
// RunTimed starts a program with its standard input from a file (/dev/null unless given), its
// standard output and error to /dev/null and settings added to its environment, waits for it and
// reports its wall-clock time and peak resident memory. A child's peak counts the memory of the
// process it was forked from, so the programs are started by a small runner process forked before
// the benchmark grows (StartRunner, at the very beginning of main). FloorWalk lists a tree as
// cheaply as the system allows: getdents through readdir, the type from the entry, no stat.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qzbench {

struct TimedRun {
  double milliseconds = 0;
  double peakMegabytes = 0;  // the child's maximum resident set
  std::string fault;         // empty when the program ran and exited with status 0
};

// Forks the runner; call once, before anything large is allocated. The runner ends when the
// benchmark does.
void StartRunner();
// environment: NAME=VALUE settings added to the benchmark's own for this run.
TimedRun RunTimed(const std::vector<std::string>& argv, const std::string& input = "/dev/null",
                  const std::vector<std::string>& environment = {});

// Every entry below root except "." and "..", at every depth, recursing where the listing
// says directory; -1 when a directory cannot be read.
long FloorWalk(const std::string& root);

// Milliseconds of the monotonic clock.
double NowMilliseconds();

}  // namespace qzbench
