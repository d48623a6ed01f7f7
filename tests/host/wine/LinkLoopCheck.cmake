# The Windows build on a tree with links back up the tree: folders that lead to a folder being
# searched are not searched again, and a link elsewhere is listed like any folder. Wine cannot
# make links itself, so the links are made here, by the build machine; a program under Wine
# sees them as folders, as a program on Windows sees a junction. The host's directory menus
# must end and be those of the same tree on POSIX (tests/addin/Host_test.cpp,
# ALinkBackUpTheTreeIsNotSearchedAgain).
#
#   cmake -DWINE_RUN=<build>/wine-run -DQZHOST=<qzhost.exe> -DWORK=<folder> -P LinkLoopCheck.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var WINE_RUN QZHOST WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
set(loop "${WORK}/loop")
file(MAKE_DIRECTORY "${loop}/sub" "${WORK}/elsewhere")
file(WRITE "${loop}/a.pas" "unit a;\n")
file(WRITE "${loop}/sub/b.pas" "unit b;\n")
file(WRITE "${WORK}/elsewhere/e.pas" "unit e;\n")
file(CREATE_LINK ".." "${loop}/sub/up" SYMBOLIC)
file(CREATE_LINK "." "${loop}/self" SYMBOLIC)
file(CREATE_LINK "../elsewhere" "${loop}/other" SYMBOLIC)

# A POSIX path as Wine's drive Z: names it.
function(winpath path out)
  string(REPLACE "/" "\\" path "${path}")
  set(${out} "Z:${path}" PARENT_SCOPE)
endfunction()
winpath("${WORK}/hive.db" hive)
winpath("${loop}" loopDir)

function(host)
  execute_process(COMMAND "${WINE_RUN}" "${QZHOST}" --registry "${hive}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "qzhost.exe ${ARGN} failed (${rc}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(key "Software\\Marhaven\\QZ Expert\\Delphi 4")
host(reg set "${key}" Directory1 "${loopDir}")
host(reg set "${key}" Caption1 Loop)
host(reg set "${key}" FileTypes1 1111)
file(WRITE "${WORK}/menu.qzs" "menu &File Loop\n")
winpath("${WORK}/menu.qzs" script)
host(--json --headless --script "${script}")

# The captions of a JSON array of items.
function(captions items out)
  set(result "")
  string(JSON count LENGTH "${items}")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON caption GET "${items}" ${i} caption)
      list(APPEND result "${caption}")
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

string(REPLACE "\r" "" out "${out}")
string(REGEX MATCH "{\"type\":\"menu\",[^\n]*" menu "${out}")
if(NOT menu)
  message(FATAL_ERROR "qzhost.exe printed no menu:\n${out}")
endif()
string(JSON items GET "${menu}" items)
captions("${items}" names)
# "self" and "sub/up" lead back to a folder being searched: pruned as empty. "other" leads
# elsewhere and is listed like any sub-directory.
if(NOT names STREQUAL "Other;Sub;a")
  message(FATAL_ERROR "the Loop menu is [${names}], not [Other;Sub;a]:\n${menu}")
endif()
string(JSON sub GET "${items}" 1 items)
captions("${sub}" subNames)
string(JSON other GET "${items}" 0 items)
captions("${other}" otherNames)
if(NOT subNames STREQUAL "b" OR NOT otherNames STREQUAL "e")
  message(FATAL_ERROR "Sub holds [${subNames}] and Other [${otherNames}], not [b] and [e]")
endif()
