/*
 * Drives qzhost as a child process and turns its output into JSON objects that tests can query. A
 * session starts the process, writes commands to its input and collects printed lines in a shared
 * buffer, from which each read takes only what belongs to its own answer. Finishing a session
 * closes the input, drains the output and gathers exit status and error text into one result. The
 * fixture builds on this with one session per registry write or script, all on the same hive, and
 * the helpers at the end search the parsed results.
 */
#include "HostProcess.h"

#ifdef QZ_HOST_PATH

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "QZConsts.h"
#include "ReadFile.h"

namespace hosttest {

namespace {

// Limits each wait separately: Finish can spend this long reading and then as long again waiting
// for the exit.
constexpr auto kTimeout = std::chrono::seconds(60);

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
  // An empty object, unlike null, still lets the caller use value() with a default after the
  // failure.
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

namespace {

std::vector<std::string> SessionArgs(const std::string& hive,
                                     const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--registry", hive, "--json"};
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

}  // namespace

// errorFile_ is declared before host_, so it is already set when the child process is given it.
HostSession::HostSession(const std::string& hive, const std::vector<std::string>& args,
                         const std::string& errorFile)
    : errorFile_(errorFile.empty() ? hive + ".session-errors" : errorFile),
      host_(std::make_unique<testsupport::ChildProcess>(QZ_HOST_PATH, SessionArgs(hive, args),
                                                        errorFile_)) {}

HostSession::~HostSession() = default;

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
    // Recomputed on each pass from one fixed deadline, so a host that keeps printing cannot extend
    // the wait.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      ADD_FAILURE() << "qzhost gave no answer in time";
      return lines;
    }
    if (host_->Read(buffer_, left) == testsupport::ChildProcess::ReadResult::kEnd) {
      if (!untilEnd) ADD_FAILURE() << "qzhost ended before the command was done";
      return lines;
    }
  }
}

std::vector<Json> HostSession::Send(const std::string& command) {
  if (!host_->Write(command + "\n")) {
    ADD_FAILURE() << "cannot write to qzhost";
    return {};
  }
  return ReadUntilDone(false);
}

std::vector<Json> HostSession::Run(const std::string& command) {
  // "click OKBtn" gives "click"; without a space, find returns npos and substr keeps the whole
  // command.
  const std::string name = command.substr(0, command.find(' '));
  std::vector<Json> lines = Send(command);
  // A "done" that names another command does not end the loop. After "answer ok", a "done" for
  // "click" is kept and reading goes on until the one for "answer", or until a box or form opens.
  while (!lines.empty()) {
    const Json& last = lines.back();
    const std::string type = last.value("type", "");
    if (type == "message-box" || type == "modal-open" ||
        (type == "done" && last.value("command", "") == name)) {
      break;
    }
    const std::vector<Json> more = Read();
    // Nothing more came before the time limit or the end of output, and ReadUntilDone has already
    // recorded the failure.
    if (more.empty()) break;
    lines.insert(lines.end(), more.begin(), more.end());
  }
  return lines;
}

HostRun HostSession::Finish() {
  HostRun run;
  host_->CloseInput();
  // Output is drained before the wait, since a child blocked on a full pipe would never exit.
  run.lines = ReadUntilDone(true);
  if (const std::optional<int> status = host_->Wait(kTimeout)) {
    run.exitStatus = *status;
  } else {
    // exitStatus keeps its initial -1 in this case.
    host_->Kill();
    ADD_FAILURE() << "qzhost did not end in time";
  }
  run.errors = testsupport::ReadFile(errorFile_);
  return run;
}

HostFixture::HostFixture() : hive_(work.Path("hive.db")) {}

void HostFixture::RegSet(const std::string& name, const std::string& value,
                         const std::string& type) {
  HostSession session(hive_,
                      {"reg", "set", std::string(qz::kRegistryKey), name, value, "--type", type});
  const HostRun run = session.Finish();
  // ASSERT_EQ leaves only this function, so a caller such as Entry still carries on with its next
  // value.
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
    // The whole path must match: {"Mine"} finds the menu Mine itself, not a submenu below it.
    if (menu["path"] == Json(path)) return menu["items"];
  }
  ADD_FAILURE() << "no menu printed for " << Json(path).dump() << "; errors: " << run.errors;
  return Json::array();
}

}  // namespace hosttest

#endif  // QZ_HOST_PATH
