# Runs the cross-built programs under Wine: the build's own wine-run script is the emulator
# (CMAKE_CROSSCOMPILING_EMULATOR), so ctest, test discovery and custom commands that run a
# built program all go through it. Every run uses the build folder's own Wine prefix
# (<build>/wineprefix), never the user's ~/.wine, so that parallel builds share neither a
# wineserver nor a registry.
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()
find_program(QZ_WINE wine REQUIRED)
find_program(QZ_WINESERVER wineserver REQUIRED)
set(QZ_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
set(QZ_WINE_BIN_DIR "Z:${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
# The test programs list their tests when ctest runs, inside the prefix and beside the
# wineserver that the run has started (below), not at build time, when Wine would start beside
# the compilers of a loaded machine and a first run would make the prefix.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# At the start of every ctest run, before any test program is listed or run: a fresh prefix,
# and its wineserver started, so that the tests neither race to make the prefix nor each
# start a server of their own, and none sees the registry that an earlier run left.
file(WRITE ${CMAKE_BINARY_DIR}/WinePrefix.ctest.cmake
     "execute_process(COMMAND \"${CMAKE_BINARY_DIR}/wine-run\" --fresh-prefix RESULT_VARIABLE rc)\n"
     "if(NOT rc EQUAL 0)\n  message(FATAL_ERROR \"cannot make the Wine prefix: \${rc}\")\nendif()\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
             ${CMAKE_BINARY_DIR}/WinePrefix.ctest.cmake)
