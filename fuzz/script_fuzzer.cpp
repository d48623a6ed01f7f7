// The interpreter fed whole scripts, with the QZ Expert add-in loaded: every command of the
// command language, the add-in's menus, its configuration dialog, message boxes, pop-up menus
// and the folder dialog, as a session of qzhost --json would run them (or text mode, for a
// script whose first line is "#!text").
//
// Hermetic: each input starts from the same state, all of it in the scratch folder: a fresh
// copy of a hive that configures three directory menus on a small source tree, an empty
// desktop folder for the menu list the dialog can write, and a folder of the scratch folder
// as the current directory while it runs, emptied of whatever the last input wrote there. Input
// comes only from the script, so nothing waits for a person; at its end whatever is modal is
// closed. Scripts that could reach a file outside the scratch folder are not run: those with a word
// (as the interpreter splits it) that holds a "/" or is "..", so every directory and file name a
// script can give names an entry of the scratch folder.
//
// Checked besides crashes, leaks and undefined behaviour: in JSON mode every line of the output
// is a JSON object, and after the session the next one can start.
//
// With QZ_FUZZ_ECHO set in the environment, the session's output is printed: to see what a
// saved input does (script_fuzzer FILE).
//
// The add-in is loaded once for the whole run and never unloaded (the host's own unload then
// only drops a reference): the fuzzer's coverage counters live in its code.
#include <dlfcn.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzFolder.h"
#include "classlib/Forms.h"
#include "os/Registry.h"
#include "qzhost/ide/Ide.h"
#include "qzhost/script/WordSplitter.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSettingsKey = "Software\\Marhaven\\QZ Expert\\Delphi 4";

// The scratch folder holds the starting hive; its folder "run" is the current directory while an
// input runs, with the tree that the directory menus list, the hive and the desktop folder.
// Commands that write files ("reg export FILE") can only write entries of "run".
std::string Scratch(const std::string& relative) { return qzfuzz::ScratchFolder().Path(relative); }
std::string Run(const std::string& relative) { return Scratch("run/" + relative); }
const char* const kTree[] = {"src", "units", "empty"};

void WriteFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The tree the directory menus list, and the hive every input starts from.
void MakeStartingState() {
  for (const char* file :
       {"src/Main.dpr", "src/Tools.dpk", "src/Alpha.pas", "src/beta.PAS", "src/.Hidden.pas",
        "src/notes.txt", "src/Sub/Gamma.pas", "src/Sub/Deep/Delta.dpr", "src/Docs/readme.txt",
        "units/One.pas", "units/Two.pas", "units/Three.pas"})
    WriteFile(Run(file), "unit x;\n");
  fs::create_directories(Run("empty"));

  const std::unique_ptr<os::Hive> hive = os::Hive::Open(Scratch("start.db"));
  const os::RegKeyId key = *hive->OpenKey(kSettingsKey, true);
  const char* entries[][3] = {
      {"src", "&Sources", "1111"}, {"units", "&Units", "0010"}, {"empty", "&Empty", "1111"}};
  int n = 0;
  for (const auto& entry : entries) {
    const std::string number = std::to_string(++n);
    hive->SetValue(key, "Directory" + number, os::RegType::Sz, entry[0]);
    hive->SetValue(key, "Caption" + number, os::RegType::Sz, entry[1]);
    hive->SetValue(key, "FileTypes" + number, os::RegType::Sz, entry[2]);
  }
  hive->SetValue(key, "ParentMenu", os::RegType::Sz, "");
}

// Everything in "run" but the tree goes (the last input's hive, desktop and any file it
// wrote); then a fresh copy of the starting hive and an empty desktop folder.
void ResetState() {
  os::SetCurrentUserHivePath("");  // closes the hive of the last input
  for (const fs::directory_entry& entry : fs::directory_iterator(Run(""))) {
    const std::string name = entry.path().filename().string();
    if (std::find(std::begin(kTree), std::end(kTree), name) == std::end(kTree))
      fs::remove_all(entry.path());
  }
  fs::copy_file(Scratch("start.db"), Run("hive.db"));
  fs::create_directories(Run("desktop"));
}

// Whether a word could name a file outside the current directory: one with a "/", or the
// parent ".." itself (as the system would read it: up to a NUL, and trimmed of blanks and
// control characters as an edit box's text may be).
bool LeavesFolder(const std::string& word) {
  if (word.find('/') != std::string::npos) return true;
  std::string_view name(word.data(), std::min(word.size(), word.find('\0')));
  while (!name.empty() && static_cast<unsigned char>(name.front()) <= ' ') name.remove_prefix(1);
  while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ') name.remove_suffix(1);
  return name == "..";
}

// Whether every word of every line, as the interpreter splits it, stays inside the current
// directory as a file name.
bool StaysInside(std::string_view script) {
  std::istringstream lines{std::string(script)};
  std::string line;
  while (std::getline(lines, line)) {
    for (const std::string& word : qzhost::SplitWords(line).words)
      if (LeavesFolder(word)) return false;
  }
  return true;
}

// In JSON mode every line of standard output is one JSON object with a "type", whatever the
// script did: a program that drives the host reads nothing else.
bool EveryLineIsAnObject(const std::string& output) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const qzhost::Json object = qzhost::Json::parse(line, nullptr, false);
    if (!object.is_object() || !object.contains("type")) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qzfuzz::ConfineToScratchFolder();
  MakeStartingState();
  if (dlopen(QZ_FUZZ_ADDIN_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE) == nullptr) {
    std::fprintf(stderr, "cannot preload the add-in: %s\n", dlerror());
    std::abort();
  }
  // An input runs in the scratch folder, and a crash ends it there: without an artifact folder
  // of the user's, libFuzzer would write the crashing input into the scratch folder.
  static std::vector<char*> args(*argv, *argv + *argc);
  static std::string prefix = "-artifact_prefix=" + fs::current_path().string() + "/";
  const bool given = std::any_of(args.begin(), args.end(), [](const char* arg) {
    const std::string_view a(arg);
    return a.starts_with("-artifact_prefix=") || a.starts_with("-exact_artifact_path=");
  });
  if (!given) {
    args.insert(args.begin() + 1, prefix.data());
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  if (!StaysInside(script)) return -1;
  ResetState();
  const fs::path outside = fs::current_path();
  fs::current_path(Run(""));

  std::vector<std::string> argv = {"qzhost", "--registry", Run("hive.db"), "--desktop",
                                   Run("desktop")};
  if (!script.starts_with("#!text")) argv.push_back("--json");
  const qzhost::Options options = qzhost::ParseOptions(argv, QZ_FUZZ_ADDIN_PATH);
  std::istringstream in(script);
  qzhost::StreamLineSource input(in);
  std::ostringstream out, err;
  {
    qzhost::Ide ide(options, input, out, err);
    if (!ide.Start()) std::abort();
    ide.RunInput();
  }
  fs::current_path(outside);
  if (std::getenv("QZ_FUZZ_ECHO") != nullptr)
    std::printf("%s%s", out.str().c_str(), err.str().c_str());
  if (classlib::Application != nullptr) std::abort();  // the next input could not start
  if (options.json && !EveryLineIsAnObject(out.str())) std::abort();
  return 0;
}
