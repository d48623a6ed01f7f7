// Sdk: what an add-in and the IDE must agree on besides the declarations in VirtIntf.h,
// ToolIntf.h and ExptIntf.h.
//
// Binary contract. The IDE and an add-in call each other through the virtual slots of the
// interface classes, and the slots pass std::string and std::function by value and by
// reference. An add-in must therefore be built with the same compiler family, the same C++
// standard library (same ABI, same debug/release layout) and the same calling convention as
// the IDE. On POSIX that means GCC or Clang with libstdc++ on the Itanium C++ ABI; on Windows,
// the same mingw-w64 toolchain as the IDE. Nothing in these headers can check this at run
// time: a mismatch is undefined behaviour, not an error message.
//
// Interface version. kInterfaceVersion names the layout of every slot in these headers. Every
// object that crosses the boundary reports, through TInterface::GetVersion, the version of the
// headers its module was compiled against; the IDE refuses an expert that reports another
// version, with one message, and releases it. Appending a slot at the end of a class does not
// change the version; anything else that changes a slot (its position, its parameters, its
// result) is an incompatible change and needs a new version.
//
// Exports. The add-in's shared library exports exactly one symbol, the entry point (see
// ExptIntf.h), undecorated, with the calling convention IDE_CALL. Declare it with
// QZ_EXPERT_ENTRY_POINT and build the library with the CMake function qz_add_expert
// (host/cmake/QzAddExpert.cmake), which hides every other symbol on every platform.
#pragma once

namespace ide {

// The interface version of these headers.
inline constexpr int kInterfaceVersion = 3;

}  // namespace ide

#if defined(_WIN32)
// Interface classes: every module gets its own vtables and type information from the
// headers; nothing is imported or exported.
#define IDE_API
// The calling convention of the entry point and of the registration callback.
#define IDE_CALL __stdcall
// Exports a function from the add-in's DLL.
#define IDE_EXPORT extern "C" __declspec(dllexport)
#else
// Interface classes keep default visibility, so that type information matches across the
// boundary (dynamic_cast, exceptions) even in modules built with hidden visibility.
#define IDE_API __attribute__((visibility("default")))
#define IDE_CALL
#define IDE_EXPORT extern "C" __attribute__((visibility("default")))
#endif
