# What an installation holds and where (cmake --install, and every package made from it).
#
#   POSIX (GNUInstallDirs)                  Windows (one folder)
#   bin/qzhost                              qzhost.exe
#   lib/qzhost/qzexpert4.so                 qzexpert4.dll
#   lib/qzhost/libqzclasslib.so.1, ...      libqzclasslib.dll, libqzos.dll, the GCC runtime DLLs
#   share/qzhost/demo/                      demo\
#   share/doc/qzhost/                       doc\
# and the SDK (component sdk; the optional part of the Windows installer):
#   include/qzhost/{ide,classlib,os}/       include\{ide,classlib,os}\
#   lib/qzhost/libqz*.so (link names)       lib\libqz*.dll.a (import libraries)
#   lib/cmake/QzSdk/                        lib\cmake\QzSdk\
#   share/qzhost/examples/                  examples\
#
# The libraries and the add-in live in a folder of the program's own, lib/qzhost, where qzhost
# looks for its default add-in (../lib/qzhost from its own folder) and where nothing else's
# libraries are. Every run path is relative to its binary ($ORIGIN), so a prefix still works
# after it is moved. Components: runtime (what runs) and sdk (what builds an add-in).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(WIN32)
  set(QZ_INSTALL_BINDIR .)
  set(QZ_INSTALL_PKGLIBDIR .)
  set(QZ_INSTALL_LIBDIR lib)
  set(QZ_INSTALL_INCLUDEDIR include)
  set(QZ_INSTALL_PKGDATADIR .)
  set(QZ_INSTALL_DOCDIR doc)
else()
  set(QZ_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(QZ_INSTALL_PKGLIBDIR lib/qzhost)
  set(QZ_INSTALL_LIBDIR lib)
  set(QZ_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/qzhost)
  set(QZ_INSTALL_PKGDATADIR ${CMAKE_INSTALL_DATADIR}/qzhost)
  set(QZ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/qzhost)
endif()
set(QZ_INSTALL_CMAKEDIR ${QZ_INSTALL_LIBDIR}/cmake/QzSdk)

# The program finds its libraries in lib/qzhost, relative to its own folder.
file(RELATIVE_PATH qz_bin_to_pkglib "/${QZ_INSTALL_BINDIR}" "/${QZ_INSTALL_PKGLIBDIR}")
if(NOT WIN32)
  set_target_properties(qzhost PROPERTIES INSTALL_RPATH "$ORIGIN/${qz_bin_to_pkglib}")
endif()

install(TARGETS qzhost RUNTIME DESTINATION ${QZ_INSTALL_BINDIR} COMPONENT runtime)
# The add-in is loaded by path, never linked against: no import library ships with it.
install(TARGETS qzexpert4
        RUNTIME DESTINATION ${QZ_INSTALL_PKGLIBDIR} COMPONENT runtime
        LIBRARY DESTINATION ${QZ_INSTALL_PKGLIBDIR} COMPONENT runtime
        ARCHIVE DESTINATION ${QZ_INSTALL_LIBDIR} COMPONENT unshipped EXCLUDE_FROM_ALL)
if(WIN32)
  install(FILES ${QZ_RUNTIME_DLL_PATHS} DESTINATION ${QZ_INSTALL_BINDIR} COMPONENT runtime)
  # Stripped with the targets (cmake --install --strip, and every package): Debian's runtime
  # DLLs carry their debug information, 20 MB of it in libstdc++-6.dll.
  set(qz_installed_dlls "")
  foreach(dll ${QZ_RUNTIME_DLLS})
    list(APPEND qz_installed_dlls "\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${QZ_INSTALL_BINDIR}/${dll}")
  endforeach()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(dll ${qz_installed_dlls})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\"
                        RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR \"cannot strip \${dll}\")
        endif()
      endforeach()
    endif()" COMPONENT runtime)
endif()

# The SDK's targets, exported as qz::sdk, qz::classlib and qz::os.
set_target_properties(qz_sdk PROPERTIES EXPORT_NAME sdk)
install(TARGETS qz_os qz_classlib EXPORT QzSdkTargets
        RUNTIME DESTINATION ${QZ_INSTALL_PKGLIBDIR} COMPONENT runtime
        LIBRARY DESTINATION ${QZ_INSTALL_PKGLIBDIR} COMPONENT runtime NAMELINK_COMPONENT sdk
        ARCHIVE DESTINATION ${QZ_INSTALL_LIBDIR} COMPONENT sdk
        INCLUDES DESTINATION ${QZ_INSTALL_INCLUDEDIR})
install(TARGETS qz_sdk EXPORT QzSdkTargets INCLUDES DESTINATION ${QZ_INSTALL_INCLUDEDIR})

# The public headers: the host interface, the class library, and the OS layer's contracts with
# this platform's own constants.
if(WIN32)
  set(qz_os_platform_include ${PROJECT_SOURCE_DIR}/os/win32/include/os)
else()
  set(qz_os_platform_include ${PROJECT_SOURCE_DIR}/os/posix/include/os)
endif()
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/include/ide
                  ${PROJECT_SOURCE_DIR}/classlib/include/classlib
                  ${PROJECT_SOURCE_DIR}/os/include/os ${qz_os_platform_include}
        DESTINATION ${QZ_INSTALL_INCLUDEDIR} COMPONENT sdk FILES_MATCHING PATTERN "*.h")

# The CMake package: find_package(QzSdk CONFIG) gives the targets and qz_add_expert.
install(EXPORT QzSdkTargets NAMESPACE qz:: DESTINATION ${QZ_INSTALL_CMAKEDIR} COMPONENT sdk)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QzSdkConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/QzSdkConfig.cmake
                              INSTALL_DESTINATION ${QZ_INSTALL_CMAKEDIR})
# An add-in must be built for the host's major version: the interfaces and the libraries'
# SONAMEs change with it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/QzSdkConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/QzSdkConfig.cmake ${PROJECT_BINARY_DIR}/QzSdkConfigVersion.cmake
              ${PROJECT_SOURCE_DIR}/host/cmake/QzAddExpert.cmake
              ${PROJECT_SOURCE_DIR}/host/cmake/expert.def ${PROJECT_SOURCE_DIR}/host/cmake/expert.map
        DESTINATION ${QZ_INSTALL_CMAKEDIR} COMPONENT sdk)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/host/examples/
        DESTINATION ${QZ_INSTALL_PKGDATADIR}/examples COMPONENT sdk)

# The demo's sources and script, and the documents.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/ DESTINATION ${QZ_INSTALL_PKGDATADIR}/demo
        COMPONENT runtime)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${QZ_INSTALL_DOCDIR} COMPONENT runtime)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${QZ_INSTALL_DOCDIR} COMPONENT runtime)
