# The Windows build's registry files against Wine's own registry editor, in the build's Wine
# prefix: for each form, qzhost.exe exports a key of every value type and odd texts, `regedit /s`
# imports that file into Wine's registry, `regedit /e` exports the key again, and qzhost.exe
# imports regedit's file into a second hive. The values of the two hives must be equal: so the
# registry editor read what qzhost wrote, and qzhost read what the registry editor wrote.
#
#   cmake -DWINE_RUN=<build>/wine-run -DQZHOST=<qzhost.exe> -DFIXTURE=<a REGEDIT4 file of the
#         settings key> -DWORK=<folder> -P RegeditCheck.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var WINE_RUN QZHOST FIXTURE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

set(key "Software\\Marhaven\\QZ Expert\\Delphi 4")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs a command under Wine in WORK; fails the check unless it succeeds. Its standard output
# goes to the variable named by OUT, when given.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUT" "")
  execute_process(COMMAND "${WINE_RUN}" ${arg_UNPARSED_ARGUMENTS} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${arg_UNPARSED_ARGUMENTS}\n${out}\n${err}")
  endif()
  if(arg_OUT)
    set(${arg_OUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

# What an earlier run that failed half-way may have left in Wine's registry.
execute_process(COMMAND "${WINE_RUN}" reg delete "HKCU\\${key}" /f WORKING_DIRECTORY "${WORK}"
                OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)

function(reg hive)
  run("${QZHOST}" --registry "${hive}" --json reg ${ARGN} OUT out)
  set(out "${out}" PARENT_SCOPE)
endfunction()

# The JSON list of the values of a key in a hive, as reg list gives it.
function(values_of hive path result)
  reg("${hive}" list "${path}")
  string(REGEX REPLACE "\n.*" "" list "${out}")
  string(JSON values GET "${list}" values)
  set(${result} "${values}" PARENT_SCOPE)
endfunction()

# Fails unless the two lists hold the same values (name, type and data), in any order: the
# registry editor lists values in an order of its own.
function(expect_same_values what expected actual)
  string(JSON count LENGTH "${expected}")
  string(JSON actualCount LENGTH "${actual}")
  if(NOT count EQUAL actualCount)
    message(FATAL_ERROR "${what}: ${actualCount} values instead of ${count}\n"
                        "expected: ${expected}\nactual: ${actual}")
  endif()
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON want GET "${expected}" ${i})
    string(JSON name GET "${expected}" ${i} name)
    set(found FALSE)
    foreach(k RANGE ${last})
      string(JSON candidate GET "${actual}" ${k})
      string(JSON candidateName GET "${actual}" ${k} name)
      if(candidateName STREQUAL name)
        string(JSON found EQUAL "${want}" "${candidate}")
        if(NOT found)
          message(FATAL_ERROR "${what}: the value differs\nexpected: ${want}\nactual: ${candidate}")
        endif()
      endif()
    endforeach()
    if(NOT found)
      message(FATAL_ERROR "${what}: no value ${want}")
    endif()
  endforeach()
endfunction()

# The source: the settings key as a hand-made registry file holds it (8-bit texts above 127,
# quotes, backslashes, the usual types), the other types and odd names (written here, since
# CMake's lists do not carry a "]"), and long data.
set(source "${WORK}/source.db")
reg("${source}" import "${FIXTURE}")
file(WRITE "${WORK}/odd.reg"
     "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\${key}]\r\n"
     "\"odd = ] \\\"name\\\" @\"=\"x\"\r\n"
     "\"Empty\"=\"\"\r\n"
     "\"Multi\"=hex(7):6f,6e,65,00,74,77,6f,00,00\r\n"
     "\"Quad\"=hex(b):01,02,03,04,05,06,07,08\r\n"
     "\"None\"=hex(0):01,02\r\n"
     "\r\n[HKEY_CURRENT_USER\\${key}\\Sub]\r\n\"Nested\"=dword:00000001\r\n\r\n")
reg("${source}" import odd.reg)
string(REPEAT "0123456789abcdef" 40 long)
reg("${source}" set "${key}" LongBlob "00ff${long}" --type binary)
string(REPEAT "long text " 400 longText)
reg("${source}" set "${key}" LongText "${longText}")
values_of("${source}" "${key}" expected)
values_of("${source}" "${key}\\Sub" expectedSub)

foreach(form regedit4 unicode)
  set(flags "")
  if(form STREQUAL "unicode")
    set(flags --unicode)
  endif()
  reg("${source}" export "${key}" "qzhost-${form}.reg" ${flags})
  run(regedit /s "qzhost-${form}.reg")
  run(regedit /e "regedit-${form}.reg" "HKEY_CURRENT_USER\\${key}")
  run(reg delete "HKCU\\${key}" /f)
  set(copy "${WORK}/copy-${form}.db")
  reg("${copy}" import "regedit-${form}.reg")
  values_of("${copy}" "${key}" actual)
  values_of("${copy}" "${key}\\Sub" actualSub)
  expect_same_values("${form}" "${expected}" "${actual}")
  expect_same_values("${form}, the sub-key" "${expectedSub}" "${actualSub}")
  message(STATUS "${form}: the registry editor read and wrote back every value")
endforeach()
