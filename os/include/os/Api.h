// The OS layer's export macro: QZ_OS_API marks the layer's public API, the only names that its
// shared library exports (dllexport while the library is built, dllimport for its users, on
// Windows; default visibility on POSIX, where the library is built with hidden visibility).
#pragma once

#include "os/Platform.h"

#ifdef QZ_OS_BUILDING
#define QZ_OS_API QZ_DLL_EXPORT
#else
#define QZ_OS_API QZ_DLL_IMPORT
#endif
