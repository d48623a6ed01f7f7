// The OS layer's one error model for calls that reach the system.
//
// A failure is an os::Error: a kind that callers can act on without knowing the platform, the
// system's own error number (errno on POSIX, GetLastError() on Windows) for APIs that hand it
// on, and the system's text for it. Registry failures are thrown as os::RegistryError (see
// Registry.h); everything else reports an Error through its result.
#pragma once

#include "os/Api.h"

#include <string>

namespace os {

enum class ErrorKind {
  kNone,
  kNotFound,  // the file, or a folder on its path, does not exist
  kNotADirectory,
  kIsADirectory,
  kAccessDenied,
  kExists,
  kNoSpace,        // the disk is full, or a size limit was reached
  kNoMoreFiles,    // a search has no further entry
  kInvalidHandle,  // a search (or other handle) that is not open
  kOther,
};

struct Error {
  ErrorKind kind = ErrorKind::kNone;
  int native = 0;       // the system's error number
  std::string message;  // the system's text for it
};

// The error of the calling thread's last failed system call (errno, GetLastError()).
QZ_OS_API Error LastError();
// The Error for a system error number.
QZ_OS_API Error ErrorFromNative(int native);
// The system's error number for a kind, for APIs whose results are system error numbers.
QZ_OS_API int NativeErrorNumber(ErrorKind kind);

}  // namespace os
