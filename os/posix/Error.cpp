// The error model on POSIX: errno and strerror.
#include "os/Error.h"

#include <cerrno>
#include <cstring>

namespace os {

// Translates errno values into the portable ErrorKind and back. ErrorFromNative keeps the number
// and strerror's text beside the kind, so numbers that share a kind can still be told apart. The
// way back is lossy: EROFS becomes kAccessDenied, which NativeErrorNumber turns into EACCES.
Error ErrorFromNative(int native) {
  Error error;
  error.native = native;
  error.message = std::strerror(native);
  switch (native) {
    case 0:
      error.kind = ErrorKind::kNone;
      break;
    case ENOENT:
      error.kind = ErrorKind::kNotFound;
      break;
    case ENOTDIR:
      error.kind = ErrorKind::kNotADirectory;
      break;
    case EISDIR:
      error.kind = ErrorKind::kIsADirectory;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      error.kind = ErrorKind::kAccessDenied;
      break;
    case EEXIST:
      error.kind = ErrorKind::kExists;
      break;
    case EBADF:
      error.kind = ErrorKind::kInvalidHandle;
      break;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      error.kind = ErrorKind::kNoSpace;
      break;
    default:
      error.kind = ErrorKind::kOther;
      break;
  }
  return error;
}

// Reads errno at the moment of the call, so it must come before any cleanup call, such as close or
// unlink, that could overwrite the number.
Error LastError() { return ErrorFromNative(errno); }

int NativeErrorNumber(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return 0;
    case ErrorKind::kNotFound:
    case ErrorKind::kNoMoreFiles:  // readdir's end has no number of its own
      return ENOENT;
    case ErrorKind::kNotADirectory:
      return ENOTDIR;
    case ErrorKind::kIsADirectory:
      return EISDIR;
    case ErrorKind::kAccessDenied:
      return EACCES;
    case ErrorKind::kExists:
      return EEXIST;
    case ErrorKind::kInvalidHandle:
      return EBADF;
    case ErrorKind::kNoSpace:
      return ENOSPC;
    case ErrorKind::kOther:
      break;
  }
  // Reached for kOther, so a number without a kind of its own, such as EINTR, comes back as EIO.
  return EIO;
}

}  // namespace os
