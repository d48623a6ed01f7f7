// The folders of one directory menu's scan, listed and made ready for insertion, on the scan's
// own thread or ahead of it on a small pool of threads.
//
// PreparedFolder is one folder made ready: its entries that the menu lists (sub-directories and
// files of the listed kinds), in the search's order, with their kinds, and the order of the
// submenu in memory (SubmenuOrder), ranked. The names are kept in blocks that the scan gives
// back as its insertions pass them, so that a folder of a million files does not keep its
// listing while the menu it became grows.
//
// FolderPrefetch reads folders ahead of the scan: when a folder is made ready, its
// sub-directories become tasks, and the pool takes the queued task that the scan will want
// first (the scan inserts each folder's entries in the listing's order and searches each
// sub-directory when its entry is reached: depth first, in the order of the listings). The scan
// takes each folder from its task (Take): a folder made ready already is handed over, one being
// made is waited for, and one not yet started is made on the scan's own thread. So nothing the scan
// does to the menus changes its order: only the reading moves to other threads. A folder that leads
// back to a folder above it on its own path (a symbolic link) is listed but its sub-directories
// are not queued. The pool holds at most about kAheadEntries entries of folders made ready and
// not yet taken; the threads end when the object does, which the scan's end makes sure of.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "QZConsts.h"
#include "SubmenuOrder.h"
#include "os/FileSystem.h"

namespace qz {

struct PreparedFolder {
  struct Entry {
    std::uint32_t name = 0;  // in its block's names
    std::uint32_t length = 0;
    int kind = 0;  // ItemKind
  };
  // Up to kBlock entries and their names.
  struct Block {
    std::string names;
    std::vector<Entry> entries;
  };
  static constexpr std::size_t kBlock = 4096;

  std::string path;  // the folder, ending with a path delimiter
  bool hasIdentity = false;
  os::FileId identity;
  std::size_t count = 0;  // entries listed
  std::vector<std::unique_ptr<Block>> blocks;
  SubmenuOrder order;

  const Entry& At(std::size_t entry) const {
    return blocks[entry / kBlock]->entries[entry % kBlock];
  }
  std::string_view Name(std::size_t entry) const {
    const Entry& e = At(entry);
    return std::string_view(blocks[entry / kBlock]->names).substr(e.name, e.length);
  }
  // The scan is done with the entries before entry: their blocks go.
  void ReleaseBefore(std::size_t entry);

  // Lists path (ending with a path delimiter) for a menu of these file types and ranks it.
  static std::unique_ptr<PreparedFolder> Make(const std::string& path, const TFileTypes& types);
};

// The file kind of a name from its extension, each test made only when its flag is set; 0 when
// the file is not listed.
int FileKindOf(std::string_view name, const TFileTypes& types);
// Appends the caption of an entry (TDirectoryMenuItems::MakeCaption) to out.
void AppendCaption(std::string& out, std::string_view name, int kind);

class FolderPrefetch {
 public:
  struct Task;
  static constexpr std::size_t kAheadEntries = std::size_t{1} << 14;

  // Starts workers threads (none for 0) that make folders ready for a menu of these types.
  FolderPrefetch(unsigned workers, const TFileTypes& types);
  ~FolderPrefetch();  // stops the threads and waits for them
  FolderPrefetch(const FolderPrefetch&) = delete;
  FolderPrefetch& operator=(const FolderPrefetch&) = delete;

  // The task of the scan's first folder (path ends with a path delimiter).
  Task* Root(const std::string& path);
  // The task of the sub-directory that is entry of folder's listing (folder: a task taken).
  Task* Sub(Task* folder, std::size_t entry);
  // The folder of task, made ready (here when no thread has started it); handed over once.
  std::unique_ptr<PreparedFolder> Take(Task* task);
  // The scan is done with task's folder: its sub-directories not taken (not inserted, or
  // not searched) are dropped with all that was made ready below them.
  void Done(Task* task);

  // The threads a scan runs, its own included: the number in the environment variable
  // QZ_SCAN_THREADS (1: the scan reads every folder itself; at most 64), else from the cores it
  // may run on: 1 on one core, 2 on two or three, 3 on more.
  static unsigned DefaultThreads();

 private:
  void Work();
  // Makes task's folder ready and records it (lock held on entry and on return).
  void MakeReady(Task* task, std::unique_lock<std::mutex>& lock);
  void Cancel(Task* task);

  TFileTypes types_;
  unsigned workers_ = 0;  // threads started once a folder with sub-directories is made ready
  std::mutex mutex_;
  std::condition_variable work_;   // a task was queued, room was made, or the pool stops
  std::condition_variable ready_;  // a folder was made ready
  std::deque<std::unique_ptr<Task>> tasks_;
  // The tasks not started, in the order the scan will take them: by the entries' numbers along
  // the path from the first folder (the scan's depth-first order).
  struct ScanOrder {
    bool operator()(const Task* a, const Task* b) const;
  };
  std::set<Task*, ScanOrder> queue_;
  std::size_t ahead_ = 0;    // entries made ready and not taken
  Task* awaited_ = nullptr;  // the task the scan waits for, being made on another thread
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace qz
