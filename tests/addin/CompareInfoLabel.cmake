# Runs the INFO_LABEL generator and fails when its output differs from the committed bitmap.
# EMULATOR runs a cross-built generator (Wine); empty for a native build.
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${result}")
endif()
file(SHA256 "${OUTPUT}" generated)
file(SHA256 "${EXPECTED}" committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${EXPECTED} is not what the generator draws: regenerate it with "
                      "make_info_label ${EXPECTED}")
endif()
