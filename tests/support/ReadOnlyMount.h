// A folder that nobody may write, root included, for tests of what reads without write access:
// the body runs in a child process that sees the folder as a read-only bind mount (a mount
// namespace of its own, in a user namespace of its own unless the process is root and the
// system allows no user namespaces), so every write into it fails with EROFS, whoever the
// process is. Files named as writable keep a read-write mount of their own inside it: a file
// that may be written in a folder that may not. Programs that the body starts see the same.
// POSIX (Linux) only.
//
// The body must not use objects that the parent process had open on the folder's files (an
// SQLite connection is not carried across fork), and its gtest assertions do not reach the
// parent: it returns a text, which the parent checks.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct ReadOnlyRun {
  bool made = false;  // false when the system allows no mount namespace here; text says why
  int status = -1;    // the child's exit status: 0 when the body returned, 1 when it threw
  std::string text;   // what the body returned, or the exception's text
};

namespace readonly_detail {

inline bool WriteWhole(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

inline bool WriteProcFile(const char* path, const std::string& text) {
  const int fd = open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, text);
  close(fd);
  return written;
}

inline std::string Failed(const std::string& what) { return what + ": " + std::strerror(errno); }

// The mount flags that a bind remount must keep: a user namespace may not clear those that a
// more privileged one set.
inline unsigned long KeptFlags(const std::string& folder) {
  struct statvfs info {};
  if (statvfs(folder.c_str(), &info) != 0) return 0;
  unsigned long flags = 0;
  if (info.f_flag & ST_NOSUID) flags |= MS_NOSUID;
  if (info.f_flag & ST_NODEV) flags |= MS_NODEV;
  if (info.f_flag & ST_NOEXEC) flags |= MS_NOEXEC;
  if (info.f_flag & ST_NOATIME) flags |= MS_NOATIME;
  if (info.f_flag & ST_NODIRATIME) flags |= MS_NODIRATIME;
  if (info.f_flag & ST_RELATIME) flags |= MS_RELATIME;
  return flags;
}

// In the child: the namespaces and the mounts. Empty on success, else what failed.
inline std::optional<std::string> EnterReadOnlyView(const std::string& folder,
                                                    const std::vector<std::string>& writable) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    // The same user and group inside as outside, so that files keep their owners.
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map",
                       std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map",
                       std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return Failed("cannot map the user into the user namespace");
    }
  } else if (uid != 0 || unshare(CLONE_NEWNS) != 0) {
    return Failed("no mount namespace can be made");
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return Failed("cannot make the mounts private");
  }
  if (mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
    return Failed("cannot bind " + folder);
  }
  for (const std::string& file : writable) {
    if (mount(file.c_str(), file.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      return Failed("cannot bind " + file);
    }
  }
  if (mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY | KeptFlags(folder),
            nullptr) != 0) {
    return Failed("cannot make " + folder + " read-only");
  }
  return std::nullopt;
}

}  // namespace readonly_detail

// Runs body in a child process in which folder is read-only for everyone (the files of writable,
// inside it, stay writable), and gives back what it returned.
inline ReadOnlyRun RunWithReadOnlyFolder(const std::string& folder,
                                         const std::vector<std::string>& writable,
                                         const std::function<std::string()>& body) {
  constexpr int kNoNamespace = 3;
  ReadOnlyRun run;
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) {
    run.text = readonly_detail::Failed("pipe");
    return run;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    run.text = readonly_detail::Failed("fork");
    close(channel[0]);
    close(channel[1]);
    return run;
  }
  if (pid == 0) {
    close(channel[0]);
    std::string text;
    int status = 0;
    if (const auto failure = readonly_detail::EnterReadOnlyView(folder, writable)) {
      text = *failure;
      status = kNoNamespace;
    } else {
      try {
        text = body();
      } catch (const std::exception& e) {
        text = e.what();
        status = 1;
      }
    }
    readonly_detail::WriteWhole(channel[1], text);
    _exit(status);  // nothing of the parent's (temporary folders above all) is cleaned up here
  }
  close(channel[1]);
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(channel[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    run.text.append(chunk, static_cast<std::size_t>(n));
  }
  close(channel[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.made = run.status != kNoNamespace;
  return run;
}

}  // namespace testsupport
