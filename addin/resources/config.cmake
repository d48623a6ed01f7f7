# The configuration dialog's resources: its form text TCONFIGABOUTFRM and its pictures (the
# logo and the glyphs of the OK and arrow buttons), which the form text names.
#
# The pictures are committed together with the program that draws them; a test checks that
# the program still draws exactly those files (tests/addin/CompareConfigBitmaps.cmake).
add_executable(qz_make_config_bitmaps ${CMAKE_CURRENT_LIST_DIR}/make_config_bitmaps.cpp)
target_link_libraries(qz_make_config_bitmaps PRIVATE qz::bitmap16 qz_warnings)
set_target_properties(qz_make_config_bitmaps PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

set(QZ_CONFIG_RESOURCES
    RCDATA TCONFIGABOUTFRM ${CMAKE_CURRENT_LIST_DIR}/ConfigAboutFRM.dfm
    BITMAP CONFIG_LOGO ${CMAKE_CURRENT_LIST_DIR}/CONFIG_LOGO.bmp
    BITMAP CONFIG_OKGLYPH ${CMAKE_CURRENT_LIST_DIR}/CONFIG_OKGLYPH.bmp
    BITMAP CONFIG_UPGLYPH ${CMAKE_CURRENT_LIST_DIR}/CONFIG_UPGLYPH.bmp
    BITMAP CONFIG_DOWNGLYPH ${CMAKE_CURRENT_LIST_DIR}/CONFIG_DOWNGLYPH.bmp)
list(APPEND QZ_ADDIN_RESOURCES ${QZ_CONFIG_RESOURCES})
# The add-in's in-process tests link the dialog's unit and embed the same resources.
set_property(GLOBAL PROPERTY QZ_CONFIG_RESOURCES ${QZ_CONFIG_RESOURCES})
