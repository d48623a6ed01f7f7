/*
 * Runs programs for the benchmark and measures their time and peak memory. StartRunner forks a
 * child joined by two pipes; RunTimed sends it one request and blocks for one fixed-size report,
 * while the child, in RunnerLoop, starts each program through RunHere and waits for it. Without a
 * runner, RunTimed calls RunHere directly. The pipe ends are process-wide and unlocked, so calls
 * to RunTimed must come one at a time. FloorWalk is independent of all this and counts directory
 * entries.
 */
#include "Processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

extern char** environ;

namespace qzbench {

namespace {

// The file actions of one spawn; destroyed with the object.
class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// One directory stream; closed with the object.
class Directory {
 public:
  explicit Directory(const std::string& path) : dir_(opendir(path.c_str())) {}
  ~Directory() {
    if (dir_ != nullptr) closedir(dir_);
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

double NowMilliseconds() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// The pipes to and from the runner: -1 until StartRunner.
int toRunner = -1;
int fromRunner = -1;

// A pipe may take fewer bytes than offered, so the loop goes on from where the last write stopped.
// An interrupted write is tried again.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// A read of 0 bytes means the other end is closed and gives false, even when part of the data has
// arrived. This is how the runner learns that the benchmark has ended.
bool ReadAll(int fd, void* data, std::size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Crosses the pipe as raw bytes; after the fork both sides run the same program image, so the
// layout agrees.
struct Report {
  double milliseconds;
  long maxRssKb;
  int status;  // 0 for success; -1 when the program could not be started
};

// Runs one program as the runner: fork, exec, wait. words[0] is the file for its standard
// input, words[1] the number of environment settings that follow, then the settings, then the
// program and its arguments.
Report RunHere(std::vector<std::string> words) {
  if (words.size() < 3) return {0, 0, -1};
  const std::string input = words[0];
  const std::size_t settings = std::stoul(words[1]);
  // With the words "/dev/null", "1", "A=1", "ls", settings is 1 and the size 4 is just enough: the
  // setting is words[2] and the program words[3].
  if (words.size() < 3 + settings) return {0, 0, -1};
  std::vector<char*> environment;
  // The settings go before the inherited ones, so a lookup from the front, as in glibc's getenv,
  // finds them first. The pointers borrow from words, which must not change before the spawn.
  for (std::size_t i = 0; i < settings; ++i) environment.push_back(words[2 + i].data());
  for (char** e = environ; *e != nullptr; ++e) environment.push_back(*e);
  environment.push_back(nullptr);
  std::vector<char*> pointers;
  for (std::size_t i = 2 + settings; i < words.size(); ++i) pointers.push_back(words[i].data());
  pointers.push_back(nullptr);
  SpawnActions actions;
  posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = NowMilliseconds();
  pid_t pid = 0;
  if (posix_spawnp(&pid, pointers[0], actions.get(), nullptr, pointers.data(),
                   environment.data()) != 0)
    return {0, 0, -1};
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child, where getrusage would give the largest peak among the
  // children waited for so far.
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return {0, 0, -1};
  }
  const double elapsed = NowMilliseconds() - start;
  // A program ended by a signal has no exit status; 128 makes it count as failed, yet distinct
  // from the -1 of one that never started.
  const int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return {elapsed, usage.ru_maxrss, result};
}

// The runner's loop: a request is the word count and then each word's length and bytes.
[[noreturn]] void RunnerLoop(int in, int out) {
  for (;;) {
    std::uint32_t count = 0;
    // _exit leaves without running exit handlers or flushing stdio buffers that were copied from
    // the benchmark at the fork.
    if (!ReadAll(in, &count, sizeof count)) _exit(0);
    std::vector<std::string> words(count);
    for (std::string& word : words) {
      std::uint32_t length = 0;
      if (!ReadAll(in, &length, sizeof length)) _exit(0);
      word.resize(length);
      if (length > 0 && !ReadAll(in, word.data(), length)) _exit(0);
    }
    const Report report = RunHere(std::move(words));
    if (!WriteAll(out, &report, sizeof report)) _exit(0);
  }
}

}  // namespace

void StartRunner() {
  int requests[2];
  int replies[2];
  if (pipe(requests) != 0 || pipe(replies) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must drop its copy of the write end, or it would never see the end of the requests
    // once the benchmark has closed its own.
    close(requests[1]);
    close(replies[0]);
    RunnerLoop(requests[0], replies[1]);
  }
  close(requests[0]);
  close(replies[1]);
  if (pid < 0) {
    close(requests[1]);
    close(replies[0]);
    return;
  }
  toRunner = requests[1];
  fromRunner = replies[0];
}

TimedRun RunTimed(const std::vector<std::string>& argv, const std::string& input,
                  const std::vector<std::string>& environment) {
  TimedRun run;
  Report report{};
  std::vector<std::string> words{input, std::to_string(environment.size())};
  words.insert(words.end(), environment.begin(), environment.end());
  words.insert(words.end(), argv.begin(), argv.end());
  if (toRunner < 0) {
    report = RunHere(words);  // no runner: the peak includes this process's
  } else {
    std::string request;
    auto put = [&](std::uint32_t n) {
      request.append(reinterpret_cast<const char*>(&n), sizeof n);
    };
    // For the input "/dev/null", no settings and the program "ls", the request is the count 3,
    // then three lengths (9, 1, 2) each followed by its bytes: 4 + 12 + 12 = 28 bytes.
    put(static_cast<std::uint32_t>(words.size()));
    for (const std::string& word : words) {
      put(static_cast<std::uint32_t>(word.size()));
      request += word;
    }
    if (!WriteAll(toRunner, request.data(), request.size()) ||
        !ReadAll(fromRunner, &report, sizeof report)) {
      run.fault = "the runner process is gone";
      return run;
    }
  }
  if (report.status == -1) {
    run.fault = "cannot run " + argv[0];
    return run;
  }
  run.milliseconds = report.milliseconds;
  run.peakMegabytes = static_cast<double>(report.maxRssKb) / 1024.0;  // kilobytes on Linux
  if (report.status != 0)
    run.fault = argv[0] + " failed with status " + std::to_string(report.status);
  return run;
}

long FloorWalk(const std::string& root) {
  Directory dir(root);
  if (dir.get() == nullptr) return -1;
  long entries = 0;
  while (const dirent* entry = readdir(dir.get())) {
    const char* name = entry->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    ++entries;
    // A symbolic link has the type DT_LNK, so it is counted but not followed, and a link back to a
    // parent cannot cause endless recursion.
    if (entry->d_type == DT_DIR) {
      const long below = FloorWalk(root + "/" + name);
      if (below < 0) return -1;
      entries += below;
    }
  }
  return entries;
}

}  // namespace qzbench
