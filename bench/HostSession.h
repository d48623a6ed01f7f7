// HostSession: the real host (qzhost::Ide, in-process) with the real add-in, a registry hive
// of its own and no input; the host's ordinary output goes nowhere and its error output is
// kept for the benchmark's messages.
//
// Owns the IDE, its streams and its (empty) input; ending the session ends the IDE, which
// releases the add-in's expert and so removes every item it inserted. Only one session may be
// started at a time in a process, as only one IDE may.
#pragma once

#include <sstream>
#include <streambuf>
#include <string>

#include "qzhost/ide/Ide.h"

namespace qzbench {

class HostSession {
 public:
  HostSession(const std::string& hivePath, const std::string& addInPath);
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // Starts the IDE, which loads the add-in; false when the IDE did not start or the add-in
  // registered no expert (errors()).
  bool Start();
  // Writes directory-menu entry 1 (Directory1, Caption1, FileTypes1) into the add-in's
  // settings key of the session's hive, which Start() has made current.
  void WriteDirectoryMenu(const std::string& directory, const std::string& caption,
                          const std::string& fileTypes);
  // Clicks the add-in's Refresh command in the Tools menu, as a user would: the add-in frees
  // its directory menus and builds them again from the settings. False when the click
  // failed (errors()).
  bool Refresh();
  // The root item of the directory menu with this caption, below the File menu's
  // closed-files item; null when there is none. Borrowed from the host's menu tree.
  const qzhost::MenuNode* DirectoryMenu(const std::string& caption);

  qzhost::Ide& ide() { return ide_; }
  std::string errors() const { return err_.str(); }

 private:
  struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
  };

  NullBuffer nullBuffer_;
  std::ostream out_{&nullBuffer_};
  std::ostringstream err_;
  std::istringstream script_;
  qzhost::StreamLineSource input_{script_};
  qzhost::Ide ide_;
  std::string refreshLine_;
};

// The heap in use (malloc's allocated bytes, in the arena and in blocks mapped on their own),
// for the memory figure of a build; 0 when malloc keeps no statistics (a sanitizer's
// allocator).
std::size_t HeapInUse();

}  // namespace qzbench
