# The dependencies of the Windows cross build, all from Debian's own packages and sources:
#   SQLite::SQLite3               SQLite's amalgamation, made by scripts/setup from Debian's
#                                 source package (build/deps/sqlite3), compiled in statically;
#   nlohmann_json::nlohmann_json  the header-only library of nlohmann-json3-dev;
#   GoogleTest                    built from /usr/src/googletest (tests/CMakeLists.txt);
#   ZLIB::ZLIB                    zlib's static library of libz-mingw-w64-dev, found in the
#                                 mingw-w64 tree (the toolchain file's root path);
# and the GCC runtime DLLs, copied beside the programs: exceptions thrown across DLLs need the
# one shared runtime.
enable_language(C)

set(QZ_SQLITE_AMALGAMATION_DIR "${PROJECT_SOURCE_DIR}/build/deps/sqlite3" CACHE PATH
    "Folder with SQLite's sqlite3.c and sqlite3.h (made by scripts/setup)")
if(NOT EXISTS "${QZ_SQLITE_AMALGAMATION_DIR}/sqlite3.c")
  message(FATAL_ERROR "${QZ_SQLITE_AMALGAMATION_DIR}/sqlite3.c is missing: run scripts/setup")
endif()
add_library(qz_sqlite3 STATIC "${QZ_SQLITE_AMALGAMATION_DIR}/sqlite3.c")
target_include_directories(qz_sqlite3 SYSTEM PUBLIC "${QZ_SQLITE_AMALGAMATION_DIR}")
target_compile_definitions(qz_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
                           SQLITE_DQS=0)
set_target_properties(qz_sqlite3 PROPERTIES C_VISIBILITY_PRESET hidden)
add_library(SQLite::SQLite3 ALIAS qz_sqlite3)

# The JSON library is header-only; its headers are copied, so that the build machine's
# /usr/include never joins the cross compiler's search path.
set(QZ_JSON_HEADERS_DIR "/usr/include" CACHE PATH
    "Folder that holds nlohmann/json.hpp (nlohmann-json3-dev's /usr/include)")
set(QZ_JSON_INCLUDE_DIR "${CMAKE_BINARY_DIR}/deps/json/include")
if(NOT EXISTS "${QZ_JSON_HEADERS_DIR}/nlohmann/json.hpp")
  message(FATAL_ERROR "${QZ_JSON_HEADERS_DIR}/nlohmann/json.hpp is missing: run scripts/setup")
endif()
file(COPY "${QZ_JSON_HEADERS_DIR}/nlohmann" DESTINATION "${QZ_JSON_INCLUDE_DIR}")
add_library(qz_json INTERFACE)
target_include_directories(qz_json SYSTEM INTERFACE "${QZ_JSON_INCLUDE_DIR}")
add_library(nlohmann_json::nlohmann_json ALIAS qz_json)

# zlib, for the PNG writer: the static libz.a, not the import library libz.dll.a beside it, so
# that no zlib1.dll has to ship with the programs.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
if(ZLIB_LIBRARY MATCHES "\\.dll\\.a$")
  message(FATAL_ERROR "zlib's static library was not found (${ZLIB_LIBRARY}): run scripts/setup")
endif()

# The GCC runtime DLLs of the compiler in use; QZ_RUNTIME_DLL_PATHS holds where they are, for
# the installation (cmake/Install.cmake).
set(QZ_RUNTIME_DLLS libgcc_s_dw2-1.dll libstdc++-6.dll libwinpthread-1.dll)
set(QZ_RUNTIME_DLL_PATHS "")
file(MAKE_DIRECTORY "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
foreach(dll ${QZ_RUNTIME_DLLS})
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll_path}" OR NOT EXISTS "${dll_path}")
    message(FATAL_ERROR "the compiler's runtime ${dll} is not found")
  endif()
  file(COPY "${dll_path}" DESTINATION "${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
  list(APPEND QZ_RUNTIME_DLL_PATHS "${dll_path}")
endforeach()
