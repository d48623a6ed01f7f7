# The packages, made by CPack from the installation (cmake/Install.cmake) with the `package`
# target: cmake --build --preset release --target package (POSIX), or the win32-release preset.
#
#   POSIX    qzhost-<version>-linux-<processor>.tar.gz   the relocatable prefix
#            qzhost_<version>_<arch>.deb                 the same under /usr; its dependencies
#                                                        found by dpkg-shlibdeps
#   Windows  qzhost-<version>-win32.zip                  the install folder, the SDK included
#            qzhost-<version>-win32-setup.exe            the installer (NSIS, cmake/NSIS.template.in)
#
# Each holds both components, runtime and sdk; only the installer lets the SDK out.
set(CPACK_PACKAGE_NAME qzhost)
set(CPACK_PACKAGE_VENDOR "Marhaven")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "QZ Expert, an add-in of directory menus for a classic Pascal IDE, and qzhost, the IDE stand-in it runs in")
set(CPACK_PACKAGE_DESCRIPTION
    "QZ Expert puts directory menus into the IDE's menus: for each configured directory, a submenu of its project, package and unit sources. qzhost plays the IDE, loads add-ins and is driven by a small command language. With the SDK for building add-ins: the host-interface headers, the class library and the CMake package QzSdk.")
set(CPACK_PACKAGE_CONTACT "QZ Expert developers <qzexpert@marhaven.example>")
set(CPACK_PACKAGE_INSTALL_DIRECTORY qzhost)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_VERBATIM_VARIABLES ON)
# The release builds carry no debug information; the symbol tables go too.
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL runtime sdk)
# Chooses the file name of each generator's package (at packaging time).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)

if(WIN32)
  set(CPACK_GENERATOR ZIP NSIS)
  set(CPACK_PACKAGE_FILE_NAME qzhost-${PROJECT_VERSION}-win32)
  # The installer's script is ours (cmake/NSIS.template.in, found on the module path): a
  # per-user installation without administrator rights.
  set(CPACK_NSIS_PACKAGE_NAME "QZ Expert and qzhost")
  set(CPACK_NSIS_DISPLAY_NAME "QZ Expert and qzhost")
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  # The names the installer gives what it makes in the registry and in the Start menu.
  set(CPACK_QZ_UNINSTALL_ID qzhost)
  set(CPACK_QZ_EXPERTS_KEY "Software\\Borland\\Delphi\\4.0\\Experts")
  set(CPACK_QZ_EXPERTS_VALUE QZExpert)
  set(CPACK_QZ_SHORTCUT qzhost)
  set(CPACK_QZ_ADDIN_FILE qzexpert4.dll)
  set(CPACK_QZ_HOST_FILE qzhost.exe)
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}" qz_system)
  set(CPACK_PACKAGE_FILE_NAME qzhost-${PROJECT_VERSION}-${qz_system}-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION devel)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
cpack_add_component(runtime DISPLAY_NAME "qzhost and QZ Expert" REQUIRED
                    DESCRIPTION "The host program, the add-in, their libraries, the demo and the documents")
cpack_add_component(sdk DISPLAY_NAME "SDK" DISABLED
                    DESCRIPTION "Headers, import libraries, the CMake package QzSdk and example add-ins")
