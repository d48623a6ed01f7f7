// Editor: the files open in the IDE's editor and the IDE's current project.
//
// A file opens when it exists and is not a directory; opening one that is open already
// succeeds and keeps one entry. Every OpenFile and OpenProject call is reported as an event
// (open-file / open-project) with its path and result. Borrows the Output.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "qzhost/output/Output.h"

namespace qzhost {

class Editor {
 public:
  // Adds the text form of its objects to out.
  explicit Editor(Output& out);

  bool OpenFile(const std::string& path);
  bool OpenProject(const std::string& path);
  bool CloseFile(const std::string& path);
  bool CloseProject();
  bool IsFileOpen(const std::string& path) const;

  const std::vector<std::string>& files() const { return files_; }
  const std::optional<std::string>& project() const { return project_; }
  // {"type":"editor","files":[...],"project":... or null}
  Json Describe() const;

 private:
  Output& out_;
  std::vector<std::string> files_;
  std::optional<std::string> project_;
};

}  // namespace qzhost
