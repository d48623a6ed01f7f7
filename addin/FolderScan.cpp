#include "FolderScan.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <utility>

#include "classlib/SysUtils.h"

namespace qz {

namespace {

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The extension as classlib::ExtractFileExt finds it: from the last "." to the end, when no
// delimiter or ":" follows that ".".
std::string_view ExtensionOf(std::string_view name) {
  std::size_t dot = name.size();
  while (dot > 0 && name[dot - 1] != '.' && name[dot - 1] != ':' &&
         !os::IsPathDelimiter(name[dot - 1])) {
    --dot;
  }
  if (dot == 0 || name[dot - 1] != '.') return {};
  return name.substr(dot - 1);
}

bool SameText(std::string_view a, std::string_view b) { return classlib::CompareText(a, b) == 0; }

}  // namespace

int FileKindOf(std::string_view name, const TFileTypes& types) {
  const std::string_view extension = ExtensionOf(name);
  if (types.ShowDpr && SameText(extension, ".DPR")) return ikProject;
  if (types.ShowDpk && SameText(extension, ".DPK")) return ikPackage;
  if (types.ShowPas && SameText(extension, ".PAS")) return ikUnit;
  return 0;
}

void AppendCaption(std::string& out, std::string_view name, int kind) {
  if (name.empty()) return;
  // The last of the caption's stops: ".", the path delimiter and ":".
  std::size_t last = name.size();
  while (last > 0 && name[last - 1] != '.' && name[last - 1] != classlib::PathDelim &&
         name[last - 1] != ':') {
    --last;
  }
  if (kind == ikUnit && last > 0 && name[last - 1] == '.') {
    for (char c : name.substr(0, last - 1)) out += LowerAscii(c);
    return;
  }
  out += UpperAscii(name.front());
  for (char c : name.substr(1)) out += LowerAscii(c);
}

// --- PreparedFolder ---------------------------------------------------------------------------

void PreparedFolder::ReleaseBefore(std::size_t entry) {
  for (std::size_t block = 0; block < std::min(entry, count) / kBlock; ++block)
    blocks[block].reset();
  order.ReleaseBefore(static_cast<int>(std::min(entry, count)));
}

std::unique_ptr<PreparedFolder> PreparedFolder::Make(const std::string& path,
                                                     const TFileTypes& types) {
  auto folder = std::make_unique<PreparedFolder>();
  folder->path = path;
  classlib::TFolderListing listing;
  const bool listed = classlib::ListFolder(path, listing);
  folder->hasIdentity = listing.hasIdentity;
  folder->identity = listing.identity;
  if (!listed) return folder;
  // Room for every entry, which most folders list (the captions are no longer than the names).
  folder->order.Reserve(listing.entries.size(), listing.names.size());
  std::string caption;
  for (const os::DirListing::Entry& raw : listing.entries) {
    const std::string_view name = listing.Name(raw);
    if (name.empty() || (raw.directory && !types.ShowSubDirs)) continue;
    const int kind = raw.directory ? static_cast<int>(ikDirectory) : FileKindOf(name, types);
    if (!raw.directory && kind == 0) continue;  // not a listed kind of file
    if (name.size() > UINT16_MAX)
      throw std::length_error("too long a name or too many names in " + path);
    if (folder->count % kBlock == 0) {
      const std::size_t left =
          listing.entries.size() - static_cast<std::size_t>(&raw - listing.entries.data());
      folder->blocks.push_back(std::make_unique<Block>());
      folder->blocks.back()->entries.reserve(std::min(kBlock, left));
      // The names of the block's entries, as long as the listing's on average.
      folder->blocks.back()->names.reserve(std::min(kBlock, left) * listing.names.size() /
                                           listing.entries.size());
    }
    Block& block = *folder->blocks.back();
    block.entries.push_back({static_cast<std::uint32_t>(block.names.size()),
                             static_cast<std::uint32_t>(name.size()), kind});
    block.names.append(name);
    caption.clear();
    AppendCaption(caption, name, kind);
    folder->order.Add(kind == ikDirectory, caption);
    ++folder->count;
  }
  folder->order.Rank();
  return folder;
}

// --- FolderPrefetch ---------------------------------------------------------------------------

namespace {

// The cores this process may run on: on Linux those of its affinity (taskset, a container's
// cpuset), elsewhere the machine's.
unsigned MachineCores() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct FolderPrefetch::Task {
  enum class State { kQueued, kMaking, kReady, kTaken, kDropped };
  std::string path;
  Task* parent = nullptr;
  State state = State::kQueued;
  bool dropWhenReady = false;  // dropped while being made
  bool hasIdentity = false;
  os::FileId identity;
  std::unique_ptr<PreparedFolder> folder;
  std::exception_ptr error;
  // The tasks of the folder's sub-directories, by entry, in the listing's order.
  std::vector<std::pair<std::size_t, Task*>> subs;
  // The entry numbers along the path from the first folder: the scan takes the tasks in the
  // order of these.
  std::vector<std::uint32_t> place;
};

bool FolderPrefetch::ScanOrder::operator()(const Task* a, const Task* b) const {
  return a->place < b->place;
}

FolderPrefetch::FolderPrefetch(unsigned workers, const TFileTypes& types)
    : types_(types), workers_(workers) {}

FolderPrefetch::~FolderPrefetch() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;  // from now on no thread is started
    threads.swap(threads_);
  }
  work_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

unsigned FolderPrefetch::DefaultThreads() {
  if (const char* text = std::getenv("QZ_SCAN_THREADS"); text != nullptr && *text != '\0') {
    char* end = nullptr;
    const long threads = std::strtol(text, &end, 10);
    if (*end == '\0' && threads >= 1) return static_cast<unsigned>(std::min(threads, 64L));
  }
  // Measured: on 2 cores a second thread shortens a scan of a million files by about a fifth;
  // on 4, the scan and two readers are quickest, a third reader gains nothing.
  const unsigned cores = MachineCores();
  if (cores <= 1) return 1;
  return cores <= 3 ? 2 : 3;
}

FolderPrefetch::Task* FolderPrefetch::Root(const std::string& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  tasks_.push_back(std::make_unique<Task>());
  tasks_.back()->path = path;
  return tasks_.back().get();
}

FolderPrefetch::Task* FolderPrefetch::Sub(Task* folder, std::size_t entry) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto found = std::lower_bound(
      folder->subs.begin(), folder->subs.end(), entry,
      [](const std::pair<std::size_t, Task*>& sub, std::size_t e) { return sub.first < e; });
  return found != folder->subs.end() && found->first == entry ? found->second : nullptr;
}

void FolderPrefetch::MakeReady(Task* task, std::unique_lock<std::mutex>& lock) {
  task->state = Task::State::kMaking;
  std::unique_ptr<PreparedFolder> folder;
  std::exception_ptr error;
  lock.unlock();
  try {
    folder = PreparedFolder::Make(task->path, types_);
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  std::string().swap(task->path);  // the folder has its own
  if (task->dropWhenReady) {
    task->state = Task::State::kDropped;
    return;
  }
  task->state = Task::State::kReady;
  task->error = error;
  if (folder) {
    task->hasIdentity = folder->hasIdentity;
    task->identity = folder->identity;
    // A folder that is also one above it on its own path is not searched: nothing below it
    // is queued.
    bool loop = false;
    for (const Task* above = task->parent; above != nullptr && !loop; above = above->parent)
      loop = task->hasIdentity && above->hasIdentity && above->identity == task->identity;
    std::vector<Task*> queued;
    for (std::size_t entry = 0; entry < folder->count && !loop; ++entry) {
      if (folder->At(entry).kind != ikDirectory) continue;
      tasks_.push_back(std::make_unique<Task>());
      Task* sub = tasks_.back().get();
      sub->path.reserve(folder->path.size() + folder->Name(entry).size() + 1);
      sub->path.append(folder->path).append(folder->Name(entry)) += classlib::PathDelim;
      sub->parent = task;
      sub->place.reserve(task->place.size() + 1);
      sub->place = task->place;
      sub->place.push_back(static_cast<std::uint32_t>(entry));
      task->subs.emplace_back(entry, sub);
      queued.push_back(sub);
    }
    if (workers_ > 0 && !queued.empty() && !stopping_) {
      queue_.insert(queued.begin(), queued.end());
      while (threads_.size() < workers_) threads_.emplace_back([this] { Work(); });
      // One thread woken per folder queued, at most every thread.
      for (std::size_t i = 0; i < std::min<std::size_t>(queued.size(), workers_); ++i)
        work_.notify_one();
    }
    ahead_ += folder->count;
  }
  task->folder = std::move(folder);
  if (awaited_ == task) ready_.notify_one();
}

void FolderPrefetch::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return stopping_ || (!queue_.empty() && ahead_ < kAheadEntries); });
    if (stopping_) return;
    Task* task = *queue_.begin();
    queue_.erase(queue_.begin());
    if (task->state == Task::State::kQueued) MakeReady(task, lock);
  }
}

std::unique_ptr<PreparedFolder> FolderPrefetch::Take(Task* task) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (task->state == Task::State::kQueued) {
    queue_.erase(task);
    MakeReady(task, lock);
  }
  if (task->state == Task::State::kMaking) {
    awaited_ = task;
    ready_.wait(lock, [task] { return task->state != Task::State::kMaking; });
    awaited_ = nullptr;
  }
  if (task->state != Task::State::kReady) throw std::logic_error("FolderPrefetch: taken twice");
  task->state = Task::State::kTaken;
  if (task->error) std::rethrow_exception(task->error);
  const bool full = ahead_ >= kAheadEntries;
  ahead_ -= task->folder->count;
  // The threads wait for room only when the folders ahead filled it.
  if (full && ahead_ < kAheadEntries) work_.notify_all();
  return std::move(task->folder);
}

void FolderPrefetch::Done(Task* task) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool full = ahead_ >= kAheadEntries;
  for (const auto& sub : task->subs) Cancel(sub.second);
  if (full && ahead_ < kAheadEntries) work_.notify_all();
}

void FolderPrefetch::Cancel(Task* task) {
  switch (task->state) {
    case Task::State::kQueued:
      queue_.erase(task);
      task->state = Task::State::kDropped;
      break;
    case Task::State::kMaking:
      task->dropWhenReady = true;
      break;
    case Task::State::kReady:
      if (task->folder) ahead_ -= task->folder->count;
      task->folder.reset();
      task->state = Task::State::kDropped;
      for (const auto& sub : task->subs) Cancel(sub.second);
      break;
    case Task::State::kTaken:
    case Task::State::kDropped:
      break;
  }
}

}  // namespace qz
