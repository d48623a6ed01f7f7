# Runs the configuration dialog's picture generator into OUTPUT_DIR and fails when any picture
# it draws differs from the one committed in EXPECTED_DIR.
file(REMOVE_RECURSE "${OUTPUT_DIR}")
file(MAKE_DIRECTORY "${OUTPUT_DIR}")
# EMULATOR runs a cross-built generator (Wine); empty for a native build.
execute_process(COMMAND ${EMULATOR} "${GENERATOR}" "${OUTPUT_DIR}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the generator failed: ${result}")
endif()
foreach(name CONFIG_LOGO CONFIG_OKGLYPH CONFIG_UPGLYPH CONFIG_DOWNGLYPH)
  if(NOT EXISTS "${OUTPUT_DIR}/${name}.bmp")
    message(FATAL_ERROR "the generator drew no ${name}.bmp")
  endif()
  file(SHA256 "${OUTPUT_DIR}/${name}.bmp" generated)
  file(SHA256 "${EXPECTED_DIR}/${name}.bmp" committed)
  if(NOT generated STREQUAL committed)
    message(FATAL_ERROR "${EXPECTED_DIR}/${name}.bmp is not what the generator draws: "
                        "regenerate it with make_config_bitmaps ${EXPECTED_DIR}")
  endif()
endforeach()
