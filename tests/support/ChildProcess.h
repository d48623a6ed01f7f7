// A child process for tests, on POSIX and Windows alike: a program started with arguments, its
// standard input and output connected to this process by pipes, its standard error sent to a
// file (or inherited), and its environment this process's own. The object owns the process
// and the pipe ends: the destructor kills a child that still runs and waits for it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class ChildProcess {
 public:
  enum class ReadResult { kData, kTimeout, kEnd };

  // Throws std::runtime_error when the program cannot be started.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& errorFile = "") {
    Start(program, args, errorFile);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    CloseInput();
    if (running_) {
      Kill();
      Wait(std::chrono::seconds(10));
    }
    CloseOutput();
  }

  // Writes all of data to the child's standard input; false when the pipe is closed.
  bool Write(std::string_view data);
  // Ends the child's standard input.
  void CloseInput();
  // Appends what the child printed to out: kData when something came, kTimeout when nothing
  // came within timeout, kEnd when the child closed its standard output.
  ReadResult Read(std::string& out, std::chrono::milliseconds timeout);
  // The child's exit status (128 + the signal for a POSIX child killed by one), or empty when it
  // still runs after timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);
  void Kill();

 private:
  void Start(const std::string& program, const std::vector<std::string>& args,
             const std::string& errorFile);
  void CloseOutput();
  bool running_ = false;
#ifdef _WIN32
  HANDLE process_ = nullptr;
  HANDLE toChild_ = nullptr;
  HANDLE fromChild_ = nullptr;
#else
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
#endif
};

#ifdef _WIN32

// One argument quoted for CommandLineToArgvW and the C runtime's argument parser.
inline std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
  std::string quoted = "\"";
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < arg.size() && arg[i] == '\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      quoted.append(backslashes * 2, '\\');
      break;
    }
    if (arg[i] == '"') {
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    quoted.push_back(arg[i]);
  }
  quoted.push_back('"');
  return quoted;
}

inline void ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& errorFile) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE inRead = nullptr, inWrite = nullptr, outRead = nullptr, outWrite = nullptr;
  if (!CreatePipe(&inRead, &inWrite, &inherit, 0) ||
      !CreatePipe(&outRead, &outWrite, &inherit, 0)) {
    throw std::runtime_error("CreatePipe failed");
  }
  // This process's ends stay out of the child.
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE errFile = INVALID_HANDLE_VALUE;
  if (!errorFile.empty()) {
    errFile = CreateFileA(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (errFile != INVALID_HANDLE_VALUE) err = errFile;
  }
  std::string command = QuoteArgument(program);
  for (const std::string& arg : args) command += " " + QuoteArgument(arg);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  const BOOL started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &info);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  if (errFile != INVALID_HANDLE_VALUE) CloseHandle(errFile);
  if (!started) {
    CloseHandle(inWrite);
    CloseHandle(outRead);
    throw std::runtime_error("cannot start " + program);
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
  toChild_ = inWrite;
  fromChild_ = outRead;
  running_ = true;
}

inline bool ChildProcess::Write(std::string_view data) {
  while (!data.empty()) {
    DWORD written = 0;
    if (toChild_ == nullptr ||
        !WriteFile(toChild_, data.data(), static_cast<DWORD>(data.size()), &written, nullptr)) {
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

inline void ChildProcess::CloseInput() {
  if (toChild_ != nullptr) CloseHandle(toChild_);
  toChild_ = nullptr;
}

inline void ChildProcess::CloseOutput() {
  if (fromChild_ != nullptr) CloseHandle(fromChild_);
  fromChild_ = nullptr;
  if (process_ != nullptr) CloseHandle(process_);
  process_ = nullptr;
}

inline ChildProcess::ReadResult ChildProcess::Read(std::string& out,
                                                   std::chrono::milliseconds timeout) {
  // Anonymous pipes have no waiting with a time limit: look, then sleep a little.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(fromChild_, nullptr, 0, nullptr, &available, nullptr)) {
      return ReadResult::kEnd;  // the child closed its end
    }
    if (available > 0) {
      std::string chunk(available, '\0');
      DWORD n = 0;
      if (!ReadFile(fromChild_, chunk.data(), available, &n, nullptr) || n == 0) {
        return ReadResult::kEnd;
      }
      out.append(chunk.data(), n);
      return ReadResult::kData;
    }
    if (std::chrono::steady_clock::now() >= deadline) return ReadResult::kTimeout;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

inline std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (!running_) return std::nullopt;
  if (WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  running_ = false;
  return static_cast<int>(code);
}

inline void ChildProcess::Kill() {
  if (running_) TerminateProcess(process_, 137);
}

#else

inline void ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                                const std::string& errorFile) {
  int input[2];
  int output[2];
  // Close-on-exec, so that a child started later does not inherit this one's pipe ends (and
  // keep its input open); dup2 clears the flag on the copies that become the child's own.
  if (pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    throw std::runtime_error("pipe failed");
  }
  std::vector<std::string> copies(args);
  std::string path = program;
  std::vector<char*> argv;
  argv.push_back(path.data());
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    if (!errorFile.empty()) {
      const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (err >= 0) dup2(err, STDERR_FILENO);
    }
    close(input[0]);
    close(input[1]);
    close(output[0]);
    close(output[1]);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  // A child that ended must not end this process with SIGPIPE on a write.
  signal(SIGPIPE, SIG_IGN);
  pid_ = pid;
  toChild_ = input[1];
  fromChild_ = output[0];
  running_ = true;
}

inline bool ChildProcess::Write(std::string_view data) {
  while (!data.empty()) {
    if (toChild_ < 0) return false;
    const ssize_t n = write(toChild_, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

inline void ChildProcess::CloseInput() {
  if (toChild_ >= 0) close(toChild_);
  toChild_ = -1;
}

inline void ChildProcess::CloseOutput() {
  if (fromChild_ >= 0) close(fromChild_);
  fromChild_ = -1;
}

inline ChildProcess::ReadResult ChildProcess::Read(std::string& out,
                                                   std::chrono::milliseconds timeout) {
  pollfd fd{fromChild_, POLLIN, 0};
  const int ready = poll(&fd, 1, static_cast<int>(timeout.count()));
  if (ready == 0) return ReadResult::kTimeout;
  if (ready < 0) return errno == EINTR ? ReadResult::kTimeout : ReadResult::kEnd;
  char chunk[4096];
  const ssize_t n = read(fromChild_, chunk, sizeof chunk);
  if (n <= 0) return ReadResult::kEnd;
  out.append(chunk, static_cast<std::size_t>(n));
  return ReadResult::kData;
}

inline std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (!running_) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  running_ = false;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline void ChildProcess::Kill() {
  if (running_) kill(pid_, SIGKILL);
}

#endif

struct ProcessResult {
  int status = -1;  // -1: the program did not end in time and was killed
  std::string out;
  std::string err;
};

// Runs program to its end with input on its standard input; what it printed. A run that takes
// longer than timeout is killed.
inline ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input, const std::string& errorFile,
                                std::chrono::milliseconds timeout = std::chrono::seconds(120)) {
  ProcessResult result;
  {
    ChildProcess child(program, args, errorFile);
    child.Write(input);
    child.CloseInput();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<int> status;
    while (std::chrono::steady_clock::now() < deadline) {
      const ChildProcess::ReadResult read = child.Read(result.out, std::chrono::milliseconds(200));
      if (read == ChildProcess::ReadResult::kEnd) break;
      if (read == ChildProcess::ReadResult::kData) continue;
      // The end of the output is not awaited once the child has ended: a process that it
      // started may hold the pipe open (under Wine, the system's own background processes,
      // started by whichever program needs them first, inherit its standard handles).
      status = child.Wait(std::chrono::milliseconds(0));
      if (status) {
        while (child.Read(result.out, std::chrono::milliseconds(0)) ==
               ChildProcess::ReadResult::kData) {
        }
        break;
      }
    }
    if (!status) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      status = child.Wait(std::max(left, std::chrono::milliseconds(0)));
    }
    result.status = status.value_or(-1);
  }
  std::ifstream err(errorFile, std::ios::binary);
  std::ostringstream text;
  text << err.rdbuf();
  result.err = text.str();
  return result;
}

}  // namespace testsupport
