// Shared helpers of the host's tests: a temporary folder, JSON lines, and an in-process IDE
// with the test add-in.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Env.h"
#include "TempDir.h"
#include "qzhost/frontend/FrontEnd.h"
#include "qzhost/ide/Ide.h"

namespace qzhost::testing {

// A fresh folder, removed again at the end, as a path; File writes a file in it.
class TempDir : public testsupport::TempDir {
 public:
  TempDir() : testsupport::TempDir("qzhost-test"), path_(Root()) {}
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name, const std::string& content = "") const {
    const std::string file = (path_ / name).string();
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

 private:
  std::filesystem::path path_;
};

// Every line of text parsed as JSON; a line that is not a JSON object fails the test.
inline std::vector<Json> JsonLines(const std::string& text) {
  std::vector<Json> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    Json value = Json::parse(line, nullptr, false);
    EXPECT_TRUE(value.is_object() && value.contains("type")) << "not a JSON object: " << line;
    lines.push_back(std::move(value));
  }
  return lines;
}

inline std::vector<Json> OfType(const std::vector<Json>& lines, const std::string& type) {
  std::vector<Json> found;
  for (const Json& line : lines)
    if (line.value("type", "") == type) found.push_back(line);
  return found;
}

// The test add-in's behaviours for the next load (see testaddin/TestAddin.cpp).
inline void SetAddInBehaviour(const std::string& words) {
  testsupport::SetEnv("QZ_TEST_ADDIN", words);
}

// An IDE started in-process in JSON mode on a script given as text.
class IdeRun {
 public:
  // addIn: load the test add-in unless extraArgs name other add-ins.
  IdeRun(const TempDir& dir, const std::string& script, std::vector<std::string> extraArgs = {},
         bool json = true, bool addIn = true)
      : in_(script), source_(in_) {
    std::vector<std::string> argv = {"qzhost", "--registry", (dir.path() / "hive.db").string()};
    if (json) argv.push_back("--json");
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    options_ = ParseOptions(argv, addIn ? QZ_TEST_ADDIN_PATH : "");
    frontEnd_ = MakeHeadlessFrontEnd(source_);
    ide_ = std::make_unique<Ide>(options_, frontEnd_->Input(), out_, err_);
    frontEnd_->Attach(*ide_);
  }
  Ide& ide() { return *ide_; }
  bool Start() { return ide_->Start(); }
  int Run() { return ide_->RunInput(); }
  std::string out() const { return out_.str(); }
  std::string err() const { return err_.str(); }
  std::vector<Json> lines() const { return JsonLines(out_.str()); }
  // The menu below a path, as the menu command shows it.
  Json Menu(const std::string& path) {
    const std::size_t before = out_.str().size();
    EXPECT_TRUE(ide_->Execute("menu " + path));
    const std::vector<Json> shown = JsonLines(out_.str().substr(before));
    return shown.empty() ? Json() : shown.front()["items"];
  }

 private:
  std::istringstream in_;
  StreamLineSource source_;
  std::ostringstream out_, err_;
  Options options_;
  std::unique_ptr<FrontEnd> frontEnd_;
  std::unique_ptr<Ide> ide_;
};

inline std::vector<std::string> Captions(const Json& items) {
  std::vector<std::string> captions;
  for (const Json& item : items) captions.push_back(item["caption"]);
  return captions;
}

}  // namespace qzhost::testing
