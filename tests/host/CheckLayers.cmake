cmake_minimum_required(VERSION 3.20)
# Checks that each part of qzhost includes only its own headers and those of the parts below it:
#
#   output, menu  <  script  <  modal, registry  <  ide  <  frontend, main.cpp
#
# A part's files are its folder (qzhost/PART/) and its headers (qzhost/include/qzhost/PART/).
#   cmake -DQZHOST=<the qzhost source folder> -P CheckLayers.cmake
if(NOT QZHOST)
  message(FATAL_ERROR "usage: cmake -DQZHOST=<qzhost source folder> -P CheckLayers.cmake")
endif()

set(allowed_output output)
set(allowed_menu menu output)
set(allowed_script script output)
set(allowed_modal modal script output)
set(allowed_registry registry script output)
set(allowed_ide ide modal registry script menu output)
set(allowed_frontend frontend ide modal registry script menu output)
set(parts output menu script modal registry ide frontend)

set(violations "")
set(checked 0)
foreach(part IN LISTS parts)
  file(GLOB_RECURSE files ${QZHOST}/${part}/*.cpp ${QZHOST}/${part}/*.h
       ${QZHOST}/include/qzhost/${part}/*.h)
  foreach(file IN LISTS files)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"qzhost/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE ".*\"qzhost/([^/\"]+)/.*" "\\1" used "${line}")
      if(used STREQUAL line)
        list(APPEND violations "${file}: ${line} names no part")
      elseif(NOT used IN_LIST allowed_${part})
        list(APPEND violations "${file}: the ${part} part includes the ${used} part: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(checked LESS 20)
  message(FATAL_ERROR "found only ${checked} files of qzhost under ${QZHOST}: wrong folder?")
endif()
if(violations)
  list(JOIN violations "\n" text)
  message(FATAL_ERROR "includes against the layers:\n${text}")
endif()
message(STATUS "${checked} files of qzhost include only their own part and the parts below it")
