// The error model on Windows: GetLastError() and FormatMessageA.
#include "os/Error.h"

#include <windows.h>

namespace os {

namespace {

// Translates Windows error codes into Error values and back. ErrorFromNative joins the system's
// text with a kind chosen by a switch, and LastError feeds it the calling thread's current code.
// NativeErrorNumber goes the other way but is no exact inverse, because several codes share a
// kind: ERROR_PATH_NOT_FOUND becomes kNotFound, which gives back ERROR_FILE_NOT_FOUND.
std::string SystemText(DWORD code) {
  char* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer through this argument,
  // hence the cast and the LocalFree. IGNORE_INSERTS leaves marks such as %1 alone, as no
  // arguments are passed for them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length > 0 && buffer != nullptr ? std::string(buffer, length) : "";
  if (buffer != nullptr) LocalFree(buffer);
  // The system's texts end with ".\r\n".
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  // The message is never empty: if the system has no text for 99999, it reads "error 99999".
  return text.empty() ? "error " + std::to_string(code) : text;
}

}  // namespace

Error ErrorFromNative(int native) {
  Error error;
  // The exact code is kept, since the kind alone cannot tell grouped codes apart.
  error.native = native;
  error.message = SystemText(static_cast<DWORD>(native));
  switch (static_cast<DWORD>(native)) {
    case ERROR_SUCCESS:
      error.kind = ErrorKind::kNone;
      break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
      error.kind = ErrorKind::kNotFound;
      break;
    case ERROR_DIRECTORY:
      error.kind = ErrorKind::kNotADirectory;
      break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_WRITE_PROTECT:
      error.kind = ErrorKind::kAccessDenied;
      break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      error.kind = ErrorKind::kExists;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_FILE_TOO_LARGE:
      error.kind = ErrorKind::kNoSpace;
      break;
    case ERROR_NO_MORE_FILES:
      error.kind = ErrorKind::kNoMoreFiles;
      break;
    case ERROR_INVALID_HANDLE:
      error.kind = ErrorKind::kInvalidHandle;
      break;
    default:
      error.kind = ErrorKind::kOther;
      break;
  }
  return error;
}

// Call it straight after the failing call, before another one replaces the code.
Error LastError() { return ErrorFromNative(static_cast<int>(GetLastError())); }

int NativeErrorNumber(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::kNone:
      return ERROR_SUCCESS;
    case ErrorKind::kNotFound:
      return ERROR_FILE_NOT_FOUND;
    case ErrorKind::kNotADirectory:
      return ERROR_DIRECTORY;
    case ErrorKind::kIsADirectory:
      return ERROR_ACCESS_DENIED;  // what CreateFileA reports for a folder
    case ErrorKind::kAccessDenied:
      return ERROR_ACCESS_DENIED;
    case ErrorKind::kExists:
      return ERROR_FILE_EXISTS;
    case ErrorKind::kNoSpace:
      return ERROR_DISK_FULL;
    case ErrorKind::kNoMoreFiles:
      return ERROR_NO_MORE_FILES;
    case ErrorKind::kInvalidHandle:
      return ERROR_INVALID_HANDLE;
    case ErrorKind::kOther:
      break;
  }
  // Reached for kOther; this code maps to kOther again through the default case above.
  return ERROR_GEN_FAILURE;
}

}  // namespace os
