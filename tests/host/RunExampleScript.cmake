cmake_minimum_required(VERSION 3.20)
# Runs an example add-in's own test script as its author would: qzhost --strict with a fresh
# hive, the add-in and the script in a folder of their own (names relative to it, so that the
# same command line serves qzhost and, under Wine, qzhost.exe).
#
#   cmake -DHOST=<qzhost> [-DEMULATOR=<wine-run>] -DEXPERT=<the add-in> -DSCRIPT=<its .qzs>
#         -DWORK=<a folder> -DEXPECT=<a text the output must hold> -P RunExampleScript.cmake
foreach(var HOST EXPERT SCRIPT WORK EXPECT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "RunExampleScript.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(expert_name ${EXPERT} NAME)
get_filename_component(script_name ${SCRIPT} NAME)
file(COPY ${EXPERT} ${SCRIPT} DESTINATION ${WORK})
execute_process(
  COMMAND ${EMULATOR} ${HOST} --strict --registry test.db --expert ./${expert_name}
          --script ${script_name}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
string(REPLACE "\r" "" out "${out}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "qzhost --strict ended with status ${status}:\n${out}${err}")
endif()
string(FIND "${out}" "${EXPECT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the output lacks '${EXPECT}':\n${out}${err}")
endif()
message(STATUS "${script_name} passed under qzhost --strict")
