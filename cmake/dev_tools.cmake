# The developer's measuring programs (tools/measure/, used by measure.py) and
# the benchmarks (bench/), built with the tests.

# A real window's frame period and CPU (run it under an X server); the floor
# the game is measured against (a bare window, optionally with the game's
# synthesizer); the synthesizer's start-up and memory.
add_executable(br_frame_pacing ${BR_ROOT}/tools/measure/frame_pacing.cpp)
target_link_libraries(br_frame_pacing PRIVATE br_desktop br_flow)
add_executable(br_floor ${BR_ROOT}/tools/measure/floor.cpp)
target_link_libraries(br_floor PRIVATE br_fluid br_render PkgConfig::SDL2)
add_executable(synth_report ${BR_ROOT}/tools/measure/synth_report.cpp)
target_link_libraries(synth_report PRIVATE br_fluid)
# The watcher that times a program's window from outside, and the way back
# to the title after a game.
pkg_check_modules(BR_XWATCH QUIET IMPORTED_TARGET xdamage xtst)
if(BR_XWATCH_FOUND)
  foreach(tool frame_watch title_return)
    add_executable(br_${tool} ${BR_ROOT}/tools/measure/${tool}.cpp)
    target_link_libraries(br_${tool} PRIVATE PkgConfig::BR_XWATCH PkgConfig::BR_X11)
  endforeach()
endif()

if(NOT benchmark_FOUND)
  return()
endif()
# bench_NAME from bench/NAME_bench.cpp, with the libraries it measures.
function(br_bench name)
  add_executable(bench_${name} ${BR_ROOT}/bench/${name}_bench.cpp ${ARGN})
  target_include_directories(bench_${name} PRIVATE ${BR_TESTS})
  target_link_libraries(bench_${name} PRIVATE benchmark::benchmark)
endfunction()
br_bench(play)
target_link_libraries(bench_play PRIVATE br_flow br_cairo br_store)
br_bench(canvas)
target_link_libraries(bench_canvas PRIVATE br_cairo br_store)
br_bench(soft_canvas)
target_link_libraries(bench_soft_canvas PRIVATE br_soft_canvas br_store)
target_compile_definitions(bench_soft_canvas PRIVATE BR_GLYPH_ATLAS="${BR_WEB_ASSETS_DIR}/glyphs.bin")
add_dependencies(bench_soft_canvas br_web_glyphs)
br_bench(store)
target_link_libraries(bench_store PRIVATE br_store)
br_bench(synth)
target_link_libraries(bench_synth PRIVATE br_fluid)
br_bench(present ${BR_TESTS}/window/xvfb_server.cpp)
target_link_libraries(bench_present PRIVATE br_desktop)
br_bench(journal)
target_link_libraries(bench_journal PRIVATE br_replay)
br_bench(replay)
target_link_libraries(bench_replay PRIVATE br_replay)

# The ten-minute games of the replay benchmark, written by their generators.
set(long_games ${CMAKE_BINARY_DIR}/long_games)
foreach(game long_input_game long_recall_game)
  add_custom_command(OUTPUT ${long_games}/${game}.txt
    COMMAND ${CMAKE_COMMAND} -E make_directory ${long_games}
    COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/gen/${game}.py 10 > ${long_games}/${game}.txt
    DEPENDS ${BR_ROOT}/tools/gen/${game}.py ${BR_ROOT}/tools/gen/game_script.py
    COMMENT "Writing the ten-minute ${game}")
  list(APPEND long_game_scripts ${long_games}/${game}.txt)
endforeach()
add_custom_target(br_long_games DEPENDS ${long_game_scripts})
add_dependencies(bench_replay br_long_games)
target_compile_definitions(bench_replay PRIVATE BR_LONG_GAMES_DIR="${long_games}")
