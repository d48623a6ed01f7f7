# The add-in on the real registry of the build's Wine prefix (qzhost.exe without --registry),
# checked with Wine's own registry tool, `reg`, both ways: a list saved in the configuration
# dialog (configure, New, type, Update, OK) is what `reg query` shows, each value with its type;
# an entry written with `reg add` is read by the add-in, whose File menu then shows it. No
# journal of the save is left behind.
#
#   cmake -DWINE_RUN=<build>/wine-run -DQZHOST=<qzhost.exe> -DWORK=<folder> -P RealRegistryCheck.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var WINE_RUN QZHOST WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(key "HKCU\\Software\\Marhaven\\QZ Expert\\Delphi 4")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/Projects" "${WORK}/Units")
file(TOUCH "${WORK}/Projects/Hello.dpr" "${WORK}/Projects/unit1.pas" "${WORK}/Units/strings.pas")
# The folder as the Windows programs see it (Wine's drive Z: is the root of the file system).
string(REPLACE "/" "\\" win "Z:${WORK}")

# Runs a command under Wine in WORK; its exit status and output go to <prefix>_rc, _out.
function(wine prefix)
  execute_process(COMMAND "${WINE_RUN}" ${ARGN} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  set(${prefix}_rc "${rc}" PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()
function(wine_ok prefix)
  wine(${prefix} ${ARGN})
  if(NOT ${prefix}_rc EQUAL 0)
    message(FATAL_ERROR "failed (${${prefix}_rc}): ${ARGN}\n${${prefix}_out}\n${${prefix}_err}")
  endif()
  set(${prefix}_out "${${prefix}_out}" PARENT_SCOPE)
endfunction()

# The values that `reg query` lists for the settings key, as "name|type|data" entries.
function(query_values result)
  wine_ok(query reg query "${key}")
  string(REPLACE "\r" "" text "${query_out}")
  string(REPLACE ";" "\\;" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(values "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^    (.+)    (REG_[A-Z_]+)    (.*)$")
      list(APPEND values "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
    elseif(line MATCHES "^    (.+)    (REG_[A-Z_]+)$")
      list(APPEND values "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|")
    endif()
  endforeach()
  list(SORT values)
  set(${result} "${values}" PARENT_SCOPE)
endfunction()

function(expect_values what)
  query_values(actual)
  set(expected ${ARGN})
  list(SORT expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}: reg query shows\n  ${actual}\ninstead of\n  ${expected}")
  endif()
endfunction()

# What an earlier run that failed half-way may have left.
wine(clean reg delete "${key}" /f)

# 1. The dialog saves a list of one entry: projects and packages only, sub-directories too.
file(WRITE "${WORK}/save.qzs"
     "click &Tools \"Configure Q&Z Expert...\"\n"
     "click NewBTN\n"
     "type CaptionEBX 'My projects'\n"
     "type DirEBX '${win}\\Projects'\n"
     "click PasXBX\n"
     "click UpdateBTN\n"
     "click OKBtn\n")
wine_ok(save "${QZHOST}" --script "${win}\\save.qzs")
expect_values("after the dialog's save"
              "Caption1|REG_SZ|My projects" "Directory1|REG_SZ|${win}\\Projects"
              "FileTypes1|REG_SZ|1101" "ParentMenu|REG_SZ|")
wine(journal reg query "HKCU\\Software\\qzos\\Journal" /v Change)
if(journal_rc EQUAL 0)
  message(FATAL_ERROR "the save left its journal behind:\n${journal_out}")
endif()
message(STATUS "reg query shows what the dialog saved, as REG_SZ values")

# 2. A second entry written by reg (its directory as REG_EXPAND_SZ, a string type too): the
#    add-in's menus show it after the first.
wine_ok(add reg add "${key}" /v Directory2 /t REG_EXPAND_SZ /d "${win}\\Units" /f)
wine_ok(add reg add "${key}" /v Caption2 /t REG_SZ /d "Added units" /f)
wine_ok(add reg add "${key}" /v FileTypes2 /t REG_SZ /d 0010 /f)
file(WRITE "${WORK}/menu.qzs" "menu &File\n")
wine_ok(menu "${QZHOST}" --script "${win}\\menu.qzs")
string(REPLACE "\r" "" menu "${menu_out}")
string(REGEX MATCH "\nMy projects [^\n]*\n  Hello\\.dpr [^\n]*context=777[^\n]*\nAdded units [^\n]*\n  strings [^\n]*context=666"
       found "${menu}")
if(NOT found)
  message(FATAL_ERROR "the File menu does not show both entries:\n${menu}")
endif()
message(STATUS "the add-in's File menu shows the entry that reg add wrote")

# 3. A value of another type written by reg: the dialog names it with its real type before it
#    replaces it, and replaces it only when told to.
wine_ok(add reg add "${key}" /v Caption2 /t REG_DWORD /d 5 /f)
set(ask "Some settings could not be read, because they are not text: Caption2 (REG_DWORD).")
foreach(answer no yes)
  file(WRITE "${WORK}/replace.qzs"
       "click &Tools \"Configure Q&Z Expert...\"\n"
       "click OKBtn\n"
       "answer ${answer}\n")
  if(answer STREQUAL "no")
    file(APPEND "${WORK}/replace.qzs" "close\n")
  endif()
  wine_ok(replace "${QZHOST}" --script "${win}\\replace.qzs")
  string(FIND "${replace_out}" "${ask}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the dialog did not ask about the REG_DWORD value:\n${replace_out}")
  endif()
  if(answer STREQUAL "no")
    expect_values("after No" "Caption1|REG_SZ|My projects" "Directory1|REG_SZ|${win}\\Projects"
                  "FileTypes1|REG_SZ|1101" "Caption2|REG_DWORD|0x5"
                  "Directory2|REG_EXPAND_SZ|${win}\\Units" "FileTypes2|REG_SZ|0010"
                  "ParentMenu|REG_SZ|")
  endif()
endforeach()
# The entry's directory, saved with the text it held, keeps its REG_EXPAND_SZ type.
expect_values("after the dialog replaced the REG_DWORD value"
              "Caption1|REG_SZ|My projects" "Directory1|REG_SZ|${win}\\Projects"
              "FileTypes1|REG_SZ|1101" "Caption2|REG_SZ|"
              "Directory2|REG_EXPAND_SZ|${win}\\Units" "FileTypes2|REG_SZ|0010"
              "ParentMenu|REG_SZ|")
message(STATUS "the dialog named the REG_DWORD value that reg add wrote and replaced it on Yes")

wine(clean reg delete "${key}" /f)
