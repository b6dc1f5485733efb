# The web page's assets, made on the desktop: the glyph atlas written by the
# desktop's text painter, the soundfont cut to what the game plays, and the
# checks that the web canvas and the cut soundfont give what the desktop does.
option(BR_WEB_ASSETS "Write the web page's glyph atlas and soundfont" OFF)
if(NOT BUILD_TESTING AND NOT BR_WEB_ASSETS)
  return()
endif()

set(BR_WEB_ASSETS_DIR ${CMAKE_BINARY_DIR}/web-assets)
add_executable(br_glyph_atlas ${BR_ROOT}/tools/gen/glyph_atlas.cpp)
target_link_libraries(br_glyph_atlas PRIVATE br_cairo br_soft_canvas)
add_custom_command(OUTPUT ${BR_WEB_ASSETS_DIR}/glyphs.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_WEB_ASSETS_DIR}
  COMMAND br_glyph_atlas ${BR_WEB_ASSETS_DIR}/glyphs.bin
  DEPENDS br_glyph_atlas
  COMMENT "Writing the glyph atlas")
add_custom_target(br_web_glyphs ALL DEPENDS ${BR_WEB_ASSETS_DIR}/glyphs.bin)

if(NOT BUILD_TESTING)
  return()
endif()

# One-minute games of the long-game generators, for the frame comparison.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(BR_SOFT_GAMES ${CMAKE_CURRENT_BINARY_DIR}/soft-canvas-games)
set(BR_SOFT_GAME_SCRIPTS)
foreach(game long_input_game long_recall_game:hard long_recall_game:easy)
  string(REPLACE ":" ";" parts ${game})
  list(POP_FRONT parts tool)
  string(REPLACE ":" "_" name ${game})
  add_custom_command(OUTPUT ${BR_SOFT_GAMES}/${name}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_SOFT_GAMES}
    COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/${tool}.py 1 ${parts} > ${BR_SOFT_GAMES}/${name}.txt
    DEPENDS ${BR_ROOT}/tools/${tool}.py ${BR_ROOT}/tools/game_script.py
    COMMENT "Writing the one-minute ${name}")
  list(APPEND BR_SOFT_GAME_SCRIPTS ${BR_SOFT_GAMES}/${name}.txt)
endforeach()
add_custom_target(br_soft_canvas_games DEPENDS ${BR_SOFT_GAME_SCRIPTS})

include(GoogleTest)
add_executable(test_soft_canvas ${BR_TESTS}/soft_canvas_test.cpp)
target_include_directories(test_soft_canvas PRIVATE ${BR_TESTS})
target_link_libraries(test_soft_canvas PRIVATE br_soft_canvas br_replay br_cairo
                      PkgConfig::PANGOCAIRO GTest::gtest_main)
target_compile_definitions(test_soft_canvas PRIVATE
  BR_GLYPH_ATLAS="${BR_WEB_ASSETS_DIR}/glyphs.bin"
  BR_SCREENS_DIR="${BR_TESTS}/screens"
  BR_GOLDEN_DIR="${BR_TESTS}/golden"
  BR_LONG_GAMES_DIR="${BR_SOFT_GAMES}")
add_dependencies(test_soft_canvas br_web_glyphs br_soft_canvas_games)
gtest_discover_tests(test_soft_canvas PROPERTIES LABELS unit)
