/*
 * Drives one in-process host so that benchmarks can inspect and time the add-in's directory menus.
 * The constructor turns the two paths into host options and Start launches the IDE.
 * WriteDirectoryMenu followed by Refresh rebuilds the menus from new settings, and DirectoryMenu
 * then looks one up by caption. HeapInUse stands apart and reads malloc's own statistics.
 */
#include "HostSession.h"

#include <malloc.h>

#include "QZConsts.h"
#include "classlib/Registry.h"

namespace qzbench {

namespace {

qzhost::Options SessionOptions(const std::string& hivePath, const std::string& addInPath) {
  return qzhost::ParseOptions({"qzhost", "--registry", hivePath, "--expert", addInPath}, "");
}

}  // namespace

HostSession::HostSession(const std::string& hivePath, const std::string& addInPath)
    : ide_(SessionOptions(hivePath, addInPath), input_, out_, err_),
      refreshLine_("click &Tools \"" + std::string(qz::kRefreshCaption) + "\"") {}

// An IDE that starts without exactly one expert counts as a failure; the count is read only once
// the start has succeeded.
bool HostSession::Start() { return ide_.Start() && ide_.experts().ExpertCount() == 1; }

void HostSession::WriteDirectoryMenu(const std::string& directory, const std::string& caption,
                                     const std::string& fileTypes) {
  classlib::TRegistry registry;
  if (!registry.OpenKey(std::string(qz::kRegistryKey), true)) {
    throw classlib::ERegistryException("cannot open the settings key");
  }
  // The three names share the suffix 1, which ties them together as one entry, and they are
  // written inside one update.
  registry.BeginUpdate();
  registry.WriteString(std::string(qz::kDirectoryValue) + "1", directory);
  registry.WriteString(std::string(qz::kCaptionValue) + "1", caption);
  registry.WriteString(std::string(qz::kFileTypesValue) + "1", fileTypes);
  registry.CommitUpdate();
}

bool HostSession::Refresh() { return ide_.Execute(refreshLine_); }

const qzhost::MenuNode* HostSession::DirectoryMenu(const std::string& caption) {
  const qzhost::MenuNode* fileMenu = ide_.menu().FindByName(qz::kFileMenu);
  if (fileMenu == nullptr) return nullptr;
  return qzhost::MenuTree::FindChildByCaption(fileMenu, caption);
}

std::size_t HeapInUse() {
  // Large blocks (a vector of a million references, say) are mapped on their own, outside the
  // arena: they count as well.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

}  // namespace qzbench
