// Runs the built IDE stand-in, qzhost, with the built add-in as a subprocess in JSON mode, and
// gives back what it printed, one parsed JSON object per line.
//
// Each HostFixture works in a registry hive of its own (in a temporary folder), so settings
// written for one test are seen by no other.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TempTree.h"

namespace hosttest {

using Json = nlohmann::json;

struct HostRun {
  int exitStatus = -1;
  std::vector<Json> lines;
  std::string errors;  // standard error

  // The objects of one type, in order.
  std::vector<Json> OfType(const std::string& type) const;
  // The only object of a type; fails the test (and gives null) when there is not exactly one.
  Json One(const std::string& type) const;
};

// A running host driven one command at a time over a pipe.
class HostSession {
 public:
  // Standard error goes to errorFile, or to the file hive + ".session-errors" when it is "".
  HostSession(const std::string& hive, const std::vector<std::string>& args,
              const std::string& errorFile = "");
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Sends one command and returns the lines printed until the next "done" (or until a message
  // box or a modal form opens, which wait for the lines that answer them). Includes what
  // start-up printed before it. A command that ends a message box or a modal form may print
  // more after its own "done": Read takes the rest.
  std::vector<Json> Send(const std::string& command);
  // Reads, without sending anything, the lines printed until the next "done" or the next
  // message box or modal form.
  std::vector<Json> Read() { return ReadUntilDone(false); }
  // Sends a command and reads what it printed up to its own "done", or up to the message box or
  // modal form that then waits for input.
  std::vector<Json> Run(const std::string& command);
  // Ends the input and waits for the host to exit; the rest of its output.
  HostRun Finish();

 private:
  std::vector<Json> ReadUntilDone(bool untilEnd);
  std::string errorFile_;
  std::unique_ptr<testsupport::ChildProcess> host_;
  std::string buffer_;
};

class HostFixture {
 public:
  HostFixture();

  // Sets a value of the settings key with the host's one-shot "reg set" (type sz or dword).
  void RegSet(const std::string& name, const std::string& value, const std::string& type = "sz");
  // Sets Directory<n>, Caption<n> and FileTypes<n>.
  void Entry(int n, const std::string& directory, const std::string& caption,
             const std::string& fileTypes = "1111");
  // Runs a script (one command a line) with the given host arguments.
  HostRun RunScript(const std::vector<std::string>& script,
                    const std::vector<std::string>& args = {});

  const std::string& Hive() const { return hive_; }

  testtree::TempTree work;  // the hive and scripts
  testtree::TempTree tree;  // the directories that menus list

 private:
  std::string hive_;
  int scripts_ = 0;
};

// The objects of one type among lines, in order.
std::vector<Json> OfType(const std::vector<Json>& lines, const std::string& type);
// The last object of a type among lines; fails the test and gives an empty object when there
// is none.
Json Last(const std::vector<Json>& lines, const std::string& type);

// Menu helpers over the "items" arrays of a "menu" object.
std::vector<std::string> Captions(const Json& items);
std::vector<std::string> Names(const Json& items);
// The index of the first item with this caption (or, with byName, component name); -1.
int IndexOf(const Json& items, const std::string& key, bool byName = false);
// The first item with this caption; fails the test and gives null when there is none.
Json Item(const Json& items, const std::string& caption);
// The menu printed for a path (the first "menu" object whose path matches).
Json Menu(const HostRun& run, const std::vector<std::string>& path);

}  // namespace hosttest
