# qz_add_expert(NAME [SDK TARGET] SOURCES...)
#
# Builds an add-in: a shared library NAME from SOURCES that exports exactly the entry point
# INITEXPERT0017 (declared in a source with QZ_EXPERT_ENTRY_POINT, ide/ExptIntf.h) and nothing
# else, compiled against the SDK target (qz::sdk unless SDK names another copy of the
# headers). The file is named NAME plus the platform's suffix, without a "lib" prefix.
#
#   POSIX:   hidden visibility for everything the sources define, and a linker version script
#            that keeps only the entry point global (the SDK's interface classes have default
#            visibility, so without it their vtables and type information would be exported).
#   Windows: a module-definition file that exports the entry point under its undecorated name.
#            To the 32-bit linker the __stdcall function is INITEXPERT0017@12: --kill-at drops
#            the decoration from the export, and the stdcall fix-up lets the .def name find
#            the decorated symbol, so the DLL exports INITEXPERT0017 and nothing else.
#
# Link further libraries (the class library, ...) with target_link_libraries as usual.

# The SDK's own target, for builds that take host/ on its own.
if(NOT TARGET qz::sdk)
  add_library(qz_sdk INTERFACE)
  add_library(qz::sdk ALIAS qz_sdk)
  target_include_directories(qz_sdk INTERFACE
    $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}/../include>)
  target_compile_features(qz_sdk INTERFACE cxx_std_20)
endif()

set(QZ_EXPERT_EXPORTS_DIR ${CMAKE_CURRENT_LIST_DIR} CACHE INTERNAL
    "Folder of the add-in export files (version script, module definition)")

function(qz_add_expert name)
  cmake_parse_arguments(PARSE_ARGV 1 QZ_EXPERT "" "SDK" "")
  if(NOT QZ_EXPERT_SDK)
    set(QZ_EXPERT_SDK qz::sdk)
  endif()
  set(sources ${QZ_EXPERT_UNPARSED_ARGUMENTS})
  if(NOT sources)
    message(FATAL_ERROR "qz_add_expert(${name}): no sources given")
  endif()

  add_library(${name} SHARED ${sources})
  target_link_libraries(${name} PRIVATE ${QZ_EXPERT_SDK})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  if(WIN32)
    target_sources(${name} PRIVATE ${QZ_EXPERT_EXPORTS_DIR}/expert.def)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${name} PRIVATE "LINKER:--kill-at" "LINKER:--enable-stdcall-fixup")
    endif()
  elseif(APPLE)
    target_link_options(${name} PRIVATE "LINKER:-exported_symbol,_INITEXPERT0017")
  else()
    set(map ${QZ_EXPERT_EXPORTS_DIR}/expert.map)
    target_link_options(${name} PRIVATE "LINKER:--version-script=${map}")
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
  endif()
endfunction()
