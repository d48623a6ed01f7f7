# Checks what a built shared library exports. Run with cmake -P and:
#   OBJDUMP or NM  the tool that lists the exports: OBJDUMP -p for a Windows DLL (its export
#                  table), NM -D --defined-only for a POSIX shared library (its dynamic symbols)
#   LIBRARY        the library
#   PE32_DLL       (with OBJDUMP) ON: the file must be a 32-bit Windows DLL (PE32, i386)
# and either
#   EXACTLY        the names it must export, and no others (a list), or
#   NAMESPACE      the layer's namespace (os, classlib),
#   HEADERS        the folders of the layer's public headers (a list),
#   REQUIRE        names that must be among the exports (a list, mangled).
#
# The rule of a layer's public API: every exported name is a name of the layer's namespace, and
# every part of its qualified name after the namespace (nested namespaces, classes, functions,
# data) is a name that the code of the public headers declares; comments, and the friend
# declarations through which a public class lets an internal one in, do not count. So nothing of
# an anonymous namespace, of the layer's internal headers and sources, of SQLite, of the standard
# library or of another layer passes. Special names (vtables, type information, guard variables,
# thunks) count as the name that they belong to.
#
# On POSIX the dynamic symbol table also holds the weak copies of the standard library's
# templates and inline functions that the library instantiated (vague linkage: every module that
# uses them has such a copy, and the dynamic linker merges them); weak names outside the layer's
# namespace are therefore not checked there, and neither are AddressSanitizer's markers.
#
# Without LIBRARY, the script checks its own rule: every name of REJECT must fail it and every
# name of ACCEPT pass it (NAMESPACE and HEADERS as above).
cmake_minimum_required(VERSION 3.25)

# The parts of a mangled C++ name's qualified name: "_ZN2os4Hive4OpenE..." gives os;Hive;Open.
# A name that is not a C++ name of some namespace (a C function, a name of the global
# namespace, a name of std) gives nothing.
function(qz_name_parts mangled out)
  set(s "${mangled}")
  set(parts "")
  # Vtables, VTTs, type information and its name, guard variables, thunks: the name they are for.
  # (One pattern per test: a failed MATCHES clears the groups of an earlier one.)
  foreach(special "^_ZT[VTIS](.*)$" "^_ZGV(.*)$" "^_ZThn?[0-9]+_(.*)$" "^_ZTvn?[0-9]+_n?[0-9]+_(.*)$")
    if(s MATCHES "${special}")
      set(s "_Z${CMAKE_MATCH_1}")
      break()
    endif()
  endforeach()
  # A local entity (a static variable of a function) is named after its function.
  if(s MATCHES "^_ZZ(.*)$")
    set(s "_Z${CMAKE_MATCH_1}")
  endif()
  if(s MATCHES "^_ZN[rVK]*[RO]?([0-9].*)$")
    set(s "${CMAKE_MATCH_1}")
    while(s MATCHES "^([0-9]+)(.*)$")
      set(length ${CMAKE_MATCH_1})
      set(rest "${CMAKE_MATCH_2}")
      string(SUBSTRING "${rest}" 0 ${length} part)
      string(SUBSTRING "${rest}" ${length} -1 s)
      list(APPEND parts "${part}")
      # ABI tags ("B5cxx11") belong to the part before them.
      while(s MATCHES "^B([0-9]+)(.*)$")
        string(SUBSTRING "${CMAKE_MATCH_2}" ${CMAKE_MATCH_1} -1 s)
      endwhile()
    endwhile()
  endif()
  set(${out} "${parts}" PARENT_SCOPE)
endfunction()

# The names that the code of the public headers declares (every identifier outside comments and
# friend declarations).
function(qz_header_names folders out)
  set(names "")
  foreach(folder IN LISTS folders)
    file(GLOB headers "${folder}/*.h")
    foreach(header IN LISTS headers)
      file(READ "${header}" text)
      string(REGEX REPLACE "//[^\n]*" "" text "${text}")
      string(REGEX REPLACE "friend[ \t\n]+(class|struct)[ \t\n]+[A-Za-z0-9_]+[ \t\n]*;" "" text
             "${text}")
      string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" words "${text}")
      list(APPEND names ${words})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  if(NOT names)
    message(FATAL_ERROR "no public headers in ${folders}")
  endif()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Sets out to why the exported name breaks the rule of the layer's public API, or to "".
function(qz_check_name name namespace declared out)
  qz_name_parts("${name}" parts)
  set(fault "")
  if(NOT parts)
    set(fault "not a C++ name of namespace ${namespace}")
  else()
    list(POP_FRONT parts first)
    if(NOT first STREQUAL namespace)
      set(fault "a name of namespace ${first}, not ${namespace}")
    else()
      foreach(part IN LISTS parts)
        if(NOT part IN_LIST declared)
          set(fault "'${part}' is not declared in the public headers")
          break()
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${fault}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED LIBRARY)
  qz_header_names("${HEADERS}" declared)
  set(wrong "")
  foreach(name IN LISTS REJECT)
    qz_check_name("${name}" "${NAMESPACE}" "${declared}" fault)
    if(fault STREQUAL "")
      list(APPEND wrong "accepted ${name}")
    endif()
  endforeach()
  foreach(name IN LISTS ACCEPT)
    qz_check_name("${name}" "${NAMESPACE}" "${declared}" fault)
    if(NOT fault STREQUAL "")
      list(APPEND wrong "rejected ${name}: ${fault}")
    endif()
  endforeach()
  if(wrong)
    list(JOIN wrong "\n  " wrong)
    message(FATAL_ERROR "the export rule of namespace ${NAMESPACE} is wrong:\n  ${wrong}")
  endif()
  return()
endif()

# The exported names.
set(names "")
if(DEFINED OBJDUMP)
  execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}" OUTPUT_VARIABLE dump RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed: ${result}")
  endif()
  if(PE32_DLL AND NOT (dump MATCHES "file format pei-i386" AND dump MATCHES "\n[ \t]+DLL\n"
                       AND dump MATCHES "Magic[ \t]+010b[ \t]+\\(PE32\\)"))
    message(FATAL_ERROR "${LIBRARY} is not a 32-bit Windows DLL (PE32):\n${dump}")
  endif()
  # The names follow the line "[Ordinal/Name Pointer] Table", one "[   n] name" per line.
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" start)
  if(start GREATER -1)
    string(SUBSTRING "${dump}" ${start} -1 table)
    string(REPLACE "\n" ";" lines "${table}")
    list(POP_FRONT lines)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
        break()
      endif()
      list(APPEND names "${CMAKE_MATCH_1}")
    endforeach()
  endif()
elseif(DEFINED NM)
  execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE dump
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} -D --defined-only ${LIBRARY} failed: ${result}")
  endif()
  string(REPLACE "\n" ";" lines "${dump}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) (.+)$")
      set(type "${CMAKE_MATCH_1}")
      set(name "${CMAKE_MATCH_2}")
      if(name MATCHES "^__odr_asan\\.")
        continue()
      endif()
      if(type MATCHES "^[WVvu]$")
        qz_name_parts("${name}" parts)
        list(POP_FRONT parts first)
        if(NOT first STREQUAL NAMESPACE)
          continue()  # a weak copy of another namespace's template or inline function
        endif()
      endif()
      list(APPEND names "${name}")
    endif()
  endforeach()
else()
  message(FATAL_ERROR "give OBJDUMP or NM")
endif()
list(LENGTH names count)
message(STATUS "${LIBRARY}: ${count} exports checked")

if(DEFINED EXACTLY)
  list(SORT names)
  set(expected ${EXACTLY})
  list(SORT expected)
  if(NOT names STREQUAL expected)
    list(JOIN names "\n  " shown)
    message(FATAL_ERROR "${LIBRARY} must export exactly [${EXACTLY}]; it exports:\n  ${shown}")
  endif()
  return()
endif()

if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
qz_header_names("${HEADERS}" declared)
set(faults "")
foreach(name IN LISTS names)
  qz_check_name("${name}" "${NAMESPACE}" "${declared}" fault)
  if(NOT fault STREQUAL "")
    list(APPEND faults "${name}: ${fault}")
  endif()
endforeach()
foreach(name IN LISTS REQUIRE)
  if(NOT name IN_LIST names)
    list(APPEND faults "${name}: missing")
  endif()
endforeach()
if(faults)
  list(LENGTH faults nfaults)
  list(JOIN faults "\n  " faults)
  message(FATAL_ERROR "${LIBRARY} exports what is not of the public API of ${NAMESPACE} "
                      "(${nfaults}):\n  ${faults}")
endif()
