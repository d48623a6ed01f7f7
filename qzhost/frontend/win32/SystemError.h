// SystemError: what the front end says when a native call fails: the system's text of a
// GetLastError code, and the one callback through which a failure is reported (the host's
// output), once for each failure, naming what could not be shown.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace qzhost::win32 {

// Told, once for each failure, what could not be shown and why.
using FailureReport = std::function<void(const std::string& message)>;

// The text of a GetLastError code, without its line end and final full stop.
std::string SystemErrorText(DWORD code);

}  // namespace qzhost::win32
