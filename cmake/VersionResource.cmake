# The Windows version resource (VERSIONINFO) of a program or DLL: the file and product version
# that Windows shows in a file's properties, from the project's version.
#
#   qz_version_resource(<target> "<description>")
#
# Does nothing on other platforms, where the shared libraries carry their version in their
# SONAME and file name (VERSION and SOVERSION) instead.
include_guard(GLOBAL)
if(WIN32)
  enable_language(RC)
endif()

function(qz_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QZ_RC_FILETYPE VFT_APP)
  else()
    set(QZ_RC_FILETYPE VFT_DLL)
  endif()
  set(QZ_RC_TARGET ${target})
  set(QZ_RC_DESCRIPTION "${description}")
  # The project's variables first, then the file name, which only the generator knows.
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VersionInfo.rc.in ${configured} @ONLY)
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc INPUT ${configured})
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
endfunction()
