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
  # In a sanitized build the generator meets fontconfig's own leaks at exit,
  # which the test runs suppress the same way.
  COMMAND ${CMAKE_COMMAND} -E env
          "LSAN_OPTIONS=suppressions=${BR_ROOT}/tools/check/lsan.supp:print_suppressions=0"
          $<TARGET_FILE:br_glyph_atlas> ${BR_WEB_ASSETS_DIR}/glyphs.bin
  DEPENDS br_glyph_atlas
  COMMENT "Writing the glyph atlas")
add_custom_target(br_web_glyphs ALL DEPENDS ${BR_WEB_ASSETS_DIR}/glyphs.bin)

# The soundfont of the page: Debian's General MIDI one cut to the presets and
# keys of the MIDI catalogue, with its licence beside it.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(BR_FULL_SOUNDFONT /usr/share/sounds/sf2/FluidR3_GM.sf2 CACHE FILEPATH
    "The General MIDI soundfont the web page's soundfont is cut from")
set(BR_SOUNDFONT_COPYRIGHT /usr/share/doc/fluid-soundfont-gm/copyright)
set(BR_CUT_SOUNDFONT ${BR_WEB_ASSETS_DIR}/beatrecall-gm.sf2)
if(EXISTS ${BR_FULL_SOUNDFONT} AND EXISTS ${BR_SOUNDFONT_COPYRIGHT})
  add_custom_command(OUTPUT ${BR_CUT_SOUNDFONT} ${BR_CUT_SOUNDFONT}.LICENSE
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_WEB_ASSETS_DIR}
    COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/gen/cut_soundfont.py
            ${BR_SRC}/sound/midi_catalogue.h ${BR_FULL_SOUNDFONT} ${BR_CUT_SOUNDFONT}
            ${BR_SOUNDFONT_COPYRIGHT}
    DEPENDS ${BR_ROOT}/tools/gen/cut_soundfont.py ${BR_SRC}/sound/midi_catalogue.h
            ${BR_FULL_SOUNDFONT}
    COMMENT "Cutting the web page's soundfont")
  add_custom_target(br_web_soundfont ALL DEPENDS ${BR_CUT_SOUNDFONT})
else()
  message(STATUS "No ${BR_FULL_SOUNDFONT} (package fluid-soundfont-gm): no web soundfont")
endif()

if(NOT BUILD_TESTING)
  return()
endif()

# One-minute games of the long-game generators, for the frame comparison.
set(BR_SOFT_GAMES ${CMAKE_CURRENT_BINARY_DIR}/soft-canvas-games)
set(BR_SOFT_GAME_SCRIPTS)
foreach(game long_input_game long_recall_game:hard long_recall_game:easy)
  string(REPLACE ":" ";" parts ${game})
  list(POP_FRONT parts tool)
  string(REPLACE ":" "_" name ${game})
  add_custom_command(OUTPUT ${BR_SOFT_GAMES}/${name}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_SOFT_GAMES}
    COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/gen/${tool}.py 1 ${parts} > ${BR_SOFT_GAMES}/${name}.txt
    DEPENDS ${BR_ROOT}/tools/gen/${tool}.py ${BR_ROOT}/tools/gen/game_script.py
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

# A file that is no soundfont is refused with its reason, not a traceback.
add_test(NAME cut_soundfont_refuses_other_files
         COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/gen/cut_soundfont.py
                 ${BR_SRC}/sound/midi_catalogue.h ${BR_SRC}/sound/midi_catalogue.h
                 ${CMAKE_CURRENT_BINARY_DIR}/not-written.sf2)
set_tests_properties(cut_soundfont_refuses_other_files PROPERTIES LABELS unit
  PASS_REGULAR_EXPRESSION "^cut_soundfont: [^\n]*midi_catalogue.h: not a RIFF sfbk file\n$")

if(TARGET br_web_soundfont)
  add_executable(test_cut_soundfont ${BR_TESTS}/cut_soundfont_test.cpp)
  target_link_libraries(test_cut_soundfont PRIVATE br_fluid GTest::gtest_main)
  target_compile_definitions(test_cut_soundfont PRIVATE
    BR_FULL_SOUNDFONT="${BR_FULL_SOUNDFONT}"
    BR_CUT_SOUNDFONT="${BR_CUT_SOUNDFONT}")
  add_dependencies(test_cut_soundfont br_web_soundfont)
  gtest_discover_tests(test_cut_soundfont PROPERTIES LABELS unit)
endif()

if(benchmark_FOUND)
  add_executable(bench_soft_canvas ${BR_ROOT}/bench/soft_canvas_bench.cpp)
  target_include_directories(bench_soft_canvas PRIVATE ${BR_TESTS})
  target_link_libraries(bench_soft_canvas PRIVATE br_soft_canvas br_store benchmark::benchmark)
  target_compile_definitions(bench_soft_canvas PRIVATE BR_GLYPH_ATLAS="${BR_WEB_ASSETS_DIR}/glyphs.bin")
  add_dependencies(bench_soft_canvas br_web_glyphs)
endif()
