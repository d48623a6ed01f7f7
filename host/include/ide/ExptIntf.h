// ExptIntf: experts (add-ins) and the entry point through which the IDE loads them.
//
// Loading: the IDE loads the add-in's shared library and calls its exported function named
// INITEXPERT0017 (type TExpertInitProc) once. The add-in creates its expert and hands it to the
// registration callback. From then on the IDE holds that reference and ends it (Release) when
// it unloads the add-in, last registered first; the expert's destructor must remove everything
// it put into the IDE.
//
// Building: see Sdk.h for what the add-in and the IDE must share (compiler, standard library,
// interface version) and for the CMake function qz_add_expert, which builds the library with
// exactly this entry point exported. The IDE's menus are found by the names in MenuNames.h.
//
// Version: the IDE reads the interface version from the library's file before it loads it
// (the interface record, Sdk.h) and refuses a library of another version without running any
// of its code; it also asks each registered expert for its GetVersion and refuses, with one
// load error, an expert built against headers of another interface version.
//
// Refusing: an entry point that cannot start (a missing licence, an IDE it does not support)
// returns false; it may first say why through TIToolServices::SetRefusalReason (ToolIntf.h),
// and the IDE shows that text in its load error.
//
// IDs: the IDE keeps one expert per ID string (GetIDString); an expert whose ID string is that
// of an expert loaded already is refused (released at once, registerProc returns false).
//
// Exceptions: an exception that leaves the entry point, an expert's constructor or a click
// handler reaches the IDE's default error reporting (an error box with its message); the IDE
// goes on. One that leaves the entry point (an expert's constructor runs inside it) also fails
// the load, with a load error naming the library and the exception's message, and the experts
// the entry point registered before it are released. Add-ins should derive their exceptions
// from std::exception.
#pragma once

#include <cstdint>
#include <string>

#include "ide/ToolIntf.h"
#include "ide/VirtIntf.h"

namespace ide {

// A native icon handle; 0 for none.
using HICON = std::uintptr_t;

enum TExpertStyle : int { esStandard = 0, esForm = 1, esProject = 2, esAddIn = 3 };

enum TExpertStateBit : unsigned { esEnabled = 1u << 0, esChecked = 1u << 1 };
using TExpertState = unsigned;  // a set of TExpertStateBit

class IDE_API TIExpert : public TInterface {
 public:
  virtual std::string GetName() = 0;
  virtual std::string GetAuthor() = 0;
  virtual std::string GetComment() = 0;
  virtual std::string GetPage() = 0;
  virtual HICON GetGlyph() = 0;
  virtual TExpertStyle GetStyle() = 0;
  virtual TExpertState GetState() = 0;
  virtual std::string GetIDString() = 0;
  virtual std::string GetMenuText() = 0;
  virtual void Execute() = 0;
};

// Registers an expert. The IDE takes over the reference the expert was created with; returns
// whether the expert was accepted (a refused expert has already been released: do not use it).
using TExpertRegisterProc = bool(IDE_CALL*)(TIExpert* expert);

// A procedure the add-in may store for the IDE to call before it unloads the library, after
// every expert of the add-in has been released.
using TExpertTerminateProc = void(IDE_CALL*)();

// The entry point: tool services (possibly null; borrowed, see ToolIntf.h), the registration
// callback and the termination slot. Returns the result of the registration.
using TExpertInitProc = bool(IDE_CALL*)(TIToolServices* toolServices,
                                        TExpertRegisterProc registerProc,
                                        TExpertTerminateProc* terminate);

// The exported name of the entry point.
inline constexpr const char* kExpertEntryPoint = "INITEXPERT0017";

}  // namespace ide

// Declares the entry point with the linkage, calling convention and export the IDE looks for;
// follow it with the function's body, which sees the parameters toolServices, registerProc and
// terminate. The exported function refers to the library's interface record (Sdk.h), so that
// the linker keeps the record, and then runs the body.
#define QZ_EXPERT_ENTRY_POINT                                                       \
  static bool QzExpertEntryPointBody(::ide::TIToolServices* toolServices,           \
                                     ::ide::TExpertRegisterProc registerProc,       \
                                     ::ide::TExpertTerminateProc* terminate);       \
  IDE_EXPORT bool IDE_CALL INITEXPERT0017(::ide::TIToolServices* toolServices,      \
                                          ::ide::TExpertRegisterProc registerProc,  \
                                          ::ide::TExpertTerminateProc* terminate) { \
    ::ide::detail::KeepInterfaceRecord();                                           \
    return QzExpertEntryPointBody(toolServices, registerProc, terminate);           \
  }                                                                                 \
  static bool QzExpertEntryPointBody(::ide::TIToolServices* toolServices,           \
                                     ::ide::TExpertRegisterProc registerProc,       \
                                     ::ide::TExpertTerminateProc* terminate)
