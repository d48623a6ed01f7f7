#include "HostProcess.h"

#ifdef QZ_HOST_PATH

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "QZConsts.h"
#include "ReadFile.h"

namespace hosttest {

namespace {

constexpr auto kTimeout = std::chrono::seconds(60);

// Starts qzhost with args; its standard input and output are pipes, standard error goes to
// errorFile.
pid_t Spawn(const std::vector<std::string>& args, const std::string& errorFile, int& toChild,
            int& fromChild) {
  int input[2];
  int output[2];
  // Close-on-exec, so that a host started later does not inherit this one's pipe ends (and
  // keep its input open); dup2 clears the flag on the copies that become the child's own.
  if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    const int err = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, STDERR_FILENO);
    close(input[0]);
    close(input[1]);
    close(output[0]);
    close(output[1]);
    std::vector<char*> argv;
    static std::string program = QZ_HOST_PATH;
    argv.push_back(program.data());
    std::vector<std::string> copies(args);
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  toChild = input[1];
  fromChild = output[0];
  return pid;
}

int WaitFor(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "qzhost did not end in time";
      return -1;
    }
    usleep(2000);
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

std::vector<Json> OfType(const std::vector<Json>& lines, const std::string& type) {
  std::vector<Json> found;
  for (const Json& line : lines) {
    if (line.value("type", "") == type) found.push_back(line);
  }
  return found;
}

Json Last(const std::vector<Json>& lines, const std::string& type) {
  const std::vector<Json> found = OfType(lines, type);
  EXPECT_FALSE(found.empty()) << "no " << type << " printed among " << Json(lines).dump();
  return found.empty() ? Json::object() : found.back();
}

std::vector<Json> HostRun::OfType(const std::string& type) const {
  return hosttest::OfType(lines, type);
}

Json HostRun::One(const std::string& type) const {
  const std::vector<Json> found = OfType(type);
  EXPECT_EQ(found.size(), 1u) << "objects of type " << type;
  return found.size() == 1 ? found.front() : Json();
}

HostSession::HostSession(const std::string& hive, const std::vector<std::string>& args)
    : errorFile_(hive + ".session-errors") {
  std::vector<std::string> all = {"--registry", hive, "--json"};
  all.insert(all.end(), args.begin(), args.end());
  pid_ = Spawn(all, errorFile_, toHost_, fromHost_);
}

HostSession::~HostSession() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (toHost_ >= 0) close(toHost_);
  if (fromHost_ >= 0) close(fromHost_);
}

std::vector<Json> HostSession::ReadUntilDone(bool untilEnd) {
  std::vector<Json> lines;
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  for (;;) {
    // Take the complete lines read so far.
    for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
      const std::string text = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (text.empty()) continue;
      Json line = Json::parse(text, nullptr, false);
      EXPECT_FALSE(line.is_discarded()) << "not JSON: " << text;
      EXPECT_TRUE(line.contains("type")) << text;
      lines.push_back(line);
      const std::string type = line.value("type", "");
      if (!untilEnd && (type == "done" || type == "message-box" || type == "modal-open")) {
        return lines;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "qzhost gave no answer in time";
      return lines;
    }
    pollfd fd{fromHost_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(fromHost_, chunk, sizeof chunk);
    if (n <= 0) {
      if (!untilEnd) ADD_FAILURE() << "qzhost ended before the command was done";
      return lines;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::vector<Json> HostSession::Send(const std::string& command) {
  const std::string line = command + "\n";
  if (write(toHost_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    ADD_FAILURE() << "cannot write to qzhost";
    return {};
  }
  return ReadUntilDone(false);
}

std::vector<Json> HostSession::Run(const std::string& command) {
  const std::string name = command.substr(0, command.find(' '));
  std::vector<Json> lines = Send(command);
  while (!lines.empty()) {
    const Json& last = lines.back();
    const std::string type = last.value("type", "");
    if (type == "message-box" || type == "modal-open" ||
        (type == "done" && last.value("command", "") == name)) {
      break;
    }
    const std::vector<Json> more = Read();
    if (more.empty()) break;
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

HostRun HostSession::Finish() {
  HostRun run;
  close(toHost_);
  toHost_ = -1;
  run.lines = ReadUntilDone(true);
  run.exitStatus = WaitFor(pid_);
  pid_ = -1;
  run.errors = testsupport::ReadFile(errorFile_);
  return run;
}

HostFixture::HostFixture() : hive_(work.Path("hive.db")) {}

void HostFixture::RegSet(const std::string& name, const std::string& value,
                         const std::string& type) {
  HostSession session(hive_,
                      {"reg", "set", std::string(qz::kRegistryKey), name, value, "--type", type});
  const HostRun run = session.Finish();
  ASSERT_EQ(run.exitStatus, 0) << "reg set " << name << ": " << run.errors;
}

void HostFixture::Entry(int n, const std::string& directory, const std::string& caption,
                        const std::string& fileTypes) {
  RegSet("Directory" + std::to_string(n), directory);
  RegSet("Caption" + std::to_string(n), caption);
  RegSet("FileTypes" + std::to_string(n), fileTypes);
}

HostRun HostFixture::RunScript(const std::vector<std::string>& script,
                               const std::vector<std::string>& args) {
  const std::string path = work.Path("script" + std::to_string(++scripts_) + ".qzs");
  {
    std::ofstream file(path);
    for (const std::string& line : script) file << line << '\n';
  }
  std::vector<std::string> all = {"--script", path};
  all.insert(all.end(), args.begin(), args.end());
  HostSession session(hive_, all);
  HostRun run = session.Finish();
  return run;
}

std::vector<std::string> Captions(const Json& items) {
  std::vector<std::string> captions;
  for (const Json& item : items) captions.push_back(item.value("caption", ""));
  return captions;
}

std::vector<std::string> Names(const Json& items) {
  std::vector<std::string> names;
  for (const Json& item : items) names.push_back(item.value("name", ""));
  return names;
}

int IndexOf(const Json& items, const std::string& key, bool byName) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].value(byName ? "name" : "caption", "") == key) return static_cast<int>(i);
  }
  return -1;
}

Json Item(const Json& items, const std::string& caption) {
  const int index = IndexOf(items, caption);
  EXPECT_GE(index, 0) << "no item \"" << caption << "\" among " << Json(Captions(items)).dump();
  return index >= 0 ? items[static_cast<std::size_t>(index)] : Json();
}

Json Menu(const HostRun& run, const std::vector<std::string>& path) {
  for (const Json& menu : run.OfType("menu")) {
    if (menu["path"] == Json(path)) return menu["items"];
  }
  ADD_FAILURE() << "no menu printed for " << Json(path).dump() << "; errors: " << run.errors;
  return Json::array();
}

}  // namespace hosttest

#endif  // QZ_HOST_PATH
