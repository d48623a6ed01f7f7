# cmake -DNM=<nm> -DLIBRARY=<file> -P CheckExports.cmake
# Fails unless the shared library's dynamic symbol table defines exactly INITEXPERT0017.
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE table RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^ \n]+\n" names "${table}")
list(TRANSFORM names STRIP)
if(NOT names STREQUAL "INITEXPERT0017")
  message(FATAL_ERROR "${LIBRARY} must export exactly INITEXPERT0017; it exports:\n${table}")
endif()
