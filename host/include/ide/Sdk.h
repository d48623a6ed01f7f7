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
// Interface record. Asking an expert for its version runs the add-in's code first: loading the
// library runs its static initialisers (on Windows its DLL entry too), and the entry point and
// the expert's constructor call the IDE through the slots. So these headers also write the
// version into the library itself: kInterfaceRecord, a TInterfaceRecord in a section of its own
// named kInterfaceRecordSection, which the IDE reads from the file before it loads it. A file
// whose record names another version is refused without being loaded, with the same message.
// Every module that includes these headers gets the record (one per module, however many of
// its sources include them); it is marked used (and, on ELF, retained), and the entry point
// that QZ_EXPERT_ENTRY_POINT declares reads it, so that a linker that drops unreferenced
// sections (--gc-sections) keeps it on every platform. A library without the record is loaded and
// then checked through GetVersion alone.
//
// Exports. The add-in's shared library exports exactly one symbol, the entry point (see
// ExptIntf.h), undecorated, with the calling convention IDE_CALL. Declare it with
// QZ_EXPERT_ENTRY_POINT and build the library with the CMake function qz_add_expert
// (host/cmake/QzAddExpert.cmake), which hides every other symbol on every platform.
#pragma once

#include <cstdint>

namespace ide {

// The interface version of these headers.
inline constexpr int kInterfaceVersion = 3;

// The interface record's layout: 16 bytes, the magic and then the version and a zero, in the
// platform's byte order. Its section name fits the eight characters of a PE section name.
struct TInterfaceRecord {
  char magic[8];
  std::int32_t version;
  std::int32_t reserved;
};
static_assert(sizeof(TInterfaceRecord) == 16);
inline constexpr char kInterfaceRecordMagic[8] = {'Q', 'Z', 'S', 'D', 'K', '-', 'I', 'F'};
inline constexpr const char* kInterfaceRecordSection = ".qzsdk";

}  // namespace ide

#if defined(__GNUC__) && defined(__has_attribute)
#if __has_attribute(retain) && !defined(_WIN32)
#define IDE_INTERFACE_RECORD_ATTRIBUTES __attribute__((used, retain, section(".qzsdk")))
#else
#define IDE_INTERFACE_RECORD_ATTRIBUTES __attribute__((used, section(".qzsdk")))
#endif
#else
#define IDE_INTERFACE_RECORD_ATTRIBUTES
#endif

namespace ide {

// This module's interface record (see the top of this file).
IDE_INTERFACE_RECORD_ATTRIBUTES inline constexpr TInterfaceRecord kInterfaceRecord = {
    {kInterfaceRecordMagic[0], kInterfaceRecordMagic[1], kInterfaceRecordMagic[2],
     kInterfaceRecordMagic[3], kInterfaceRecordMagic[4], kInterfaceRecordMagic[5],
     kInterfaceRecordMagic[6], kInterfaceRecordMagic[7]},
    kInterfaceVersion,
    0};

namespace detail {
// Reads the record, so that code which calls this refers to its section and keeps it in the
// linked library.
inline void KeepInterfaceRecord() noexcept {
  const volatile std::int32_t* version = &kInterfaceRecord.version;
  static_cast<void>(*version);
}
}  // namespace detail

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
