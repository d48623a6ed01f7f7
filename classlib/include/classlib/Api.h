// The class library's export macro: CLASSLIB_API marks the library's public API, the only names
// that its shared library exports (dllexport while the library is built, dllimport for its
// users, on Windows; default visibility on POSIX, where the library is built with hidden
// visibility). The host and every add-in so share one vtable and type identity for each class.
#pragma once

#include "os/Platform.h"

#ifdef QZ_CLASSLIB_BUILDING
#define CLASSLIB_API QZ_DLL_EXPORT
#else
#define CLASSLIB_API QZ_DLL_IMPORT
#endif
