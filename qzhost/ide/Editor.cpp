/*
 * Keeps the paths of the open files and of the current project; it tests that a file exists but
 * reads none of its content. OpenFile and OpenProject emit a result on success and failure alike,
 * while Describe returns its result for the caller to emit. The constructor registers the text
 * form of all three.
 */
#include "qzhost/ide/Editor.h"

#include <algorithm>

#include "os/FileSystem.h"

namespace qzhost {

namespace {

void RenderEditor(std::ostream& out, const Json& o) {
  out << "project: " << (o["project"].is_null() ? "(none)" : PlainText(o["project"])) << '\n';
  if (o["files"].empty())
    out << "files: (none)\n";
  else
    out << "files:\n";
  for (const Json& f : o["files"]) out << "  " << PlainText(f) << '\n';
}

void RenderOpened(std::ostream& out, const Json& o) {
  out << PlainText(o["type"]) << ' ' << PlainText(o["path"]) << ": "
      << (o.value("ok", false) ? "ok" : "failed") << '\n';
}

}  // namespace

Editor::Editor(Output& out) : out_(out) {
  out.AddRenderer("editor", RenderEditor);
  out.AddRenderer("open-file", RenderOpened);
  out.AddRenderer("open-project", RenderOpened);
}

namespace {
// The same file: the same path, or the same device and inode.
bool SameFile(const std::string& a, const std::string& b) {
  // Equal paths match without asking the disk, so an entry whose file has since been deleted can
  // still be found and closed.
  if (a == b) return true;
  const auto idA = os::IdentityOf(a);
  const auto idB = os::IdentityOf(b);
  // When either identity cannot be had, differing paths count as different files.
  return idA && idB && *idA == *idB;
}
}  // namespace

bool Editor::OpenFile(const std::string& path) {
  const bool ok = !path.empty() && os::FileExists(path);
  // Opening a file again, even by another path to it, succeeds without a second entry; the first
  // path stays.
  if (ok && !IsFileOpen(path)) files_.push_back(path);
  out_.Emit({{"type", "open-file"}, {"path", JsonText(path)}, {"ok", ok}});
  return ok;
}

bool Editor::OpenProject(const std::string& path) {
  const bool ok = !path.empty() && os::FileExists(path);
  // A failed open leaves the previous project current.
  if (ok) project_ = path;
  out_.Emit({{"type", "open-project"}, {"path", JsonText(path)}, {"ok", ok}});
  return ok;
}

bool Editor::CloseFile(const std::string& path) {
  const auto it = std::find_if(files_.begin(), files_.end(),
                               [&](const std::string& f) { return SameFile(f, path); });
  if (it == files_.end()) return false;
  files_.erase(it);
  return true;
}

bool Editor::CloseProject() {
  const bool had = project_.has_value();
  project_.reset();
  return had;
}

bool Editor::IsFileOpen(const std::string& path) const {
  return std::any_of(files_.begin(), files_.end(),
                     [&](const std::string& f) { return SameFile(f, path); });
}

Json Editor::Describe() const {
  Json files = Json::array();
  for (const std::string& f : files_) files.push_back(JsonText(f));
  return {{"type", "editor"},
          {"files", files},
          {"project", project_ ? JsonText(*project_) : Json(nullptr)}};
}

}  // namespace qzhost
