# The replay kit: the script, the scripted platform, the recording canvas and
# MIDI output, and the runner beatrecall-replay that plays the whole program
# against a script; the journal of a real session, its recorder and the
# platform that plays it back. The game records with the kit, so the library
# is always built; the runner is a developer's tool: built with the tests, and
# installed only with BR_INSTALL_REPLAY (or as the install component "replay").
set(BR_REPLAY_SOURCES
  ${BR_SRC}/app/replay/script.cpp
  ${BR_SRC}/app/replay/decimal_text.cpp
  ${BR_SRC}/app/replay/scripted_platform.cpp
  ${BR_SRC}/app/replay/frame_files.cpp
  ${BR_SRC}/app/replay/recording_canvas.cpp
  ${BR_SRC}/app/replay/recording_midi_output.cpp
  ${BR_SRC}/app/replay/replay.cpp
  ${BR_SRC}/app/replay/journal.cpp
  ${BR_SRC}/app/replay/journal_platform.cpp
  ${BR_SRC}/app/replay/journal_replay.cpp
  ${BR_SRC}/app/replay/line_file.cpp
  ${BR_SRC}/app/replay/output_file.cpp
  ${BR_SRC}/app/replay/recording_platform.cpp
  ${BR_SRC}/app/replay/live_session.cpp)
if(EMSCRIPTEN)
  # Built for Node and the page: no Cairo, so no pixels and no frame files.
  add_library(br_replay STATIC ${BR_REPLAY_SOURCES} ${BR_SRC}/app/replay/frame_canvas_blank.cpp)
  target_link_libraries(br_replay PUBLIC br_flow br_store br_game br_render br_sound)
  return()
endif()
add_library(br_replay STATIC ${BR_REPLAY_SOURCES} ${BR_SRC}/app/replay/frame_canvas_cairo.cpp)
# The real canvas draws under the recording one for --frames.
target_link_libraries(br_replay PUBLIC br_flow br_cairo br_store br_game br_render br_sound)

option(BR_INSTALL_REPLAY "Install beatrecall-replay and its man page" OFF)
if(NOT BUILD_TESTING AND NOT BR_INSTALL_REPLAY)
  return()
endif()

add_executable(beatrecall-replay ${BR_SRC}/app/replay/replay_main.cpp)
# --glyphs draws the frames with the web page's canvas instead.
target_link_libraries(beatrecall-replay PRIVATE br_replay br_soft_canvas)
target_compile_definitions(beatrecall-replay PRIVATE BR_VERSION="${PROJECT_VERSION}")
if(NOT BR_INSTALL_REPLAY)
  set(BR_REPLAY_INSTALL_EXCLUDE EXCLUDE_FROM_ALL)
endif()
install(TARGETS beatrecall-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        COMPONENT replay ${BR_REPLAY_INSTALL_EXCLUDE})
install(FILES ${CMAKE_BINARY_DIR}/man/beatrecall-replay.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT replay ${BR_REPLAY_INSTALL_EXCLUDE})

if(NOT BUILD_TESTING)
  return()
endif()

include(GoogleTest)

# The parts of a replay on their own: parser, platform, recorders, journal.
add_executable(test_scripted
  ${BR_TESTS}/decimal_text_test.cpp
  ${BR_TESTS}/journal_test.cpp
  ${BR_TESTS}/journal_property_test.cpp
  ${BR_TESTS}/recording_test.cpp
  ${BR_TESTS}/script_test.cpp
  ${BR_TESTS}/scripted_platform_test.cpp)
target_include_directories(test_scripted PRIVATE ${BR_TESTS})
target_link_libraries(test_scripted PRIVATE br_replay GTest::gtest_main)
gtest_discover_tests(test_scripted PROPERTIES LABELS unit)

# The play screen and the play loop, recorded call by call.
add_executable(test_play
  ${BR_TESTS}/play_screen_test.cpp
  ${BR_TESTS}/play_loop_test.cpp)
target_include_directories(test_play PRIVATE ${BR_TESTS})
target_link_libraries(test_play PRIVATE br_flow br_replay GTest::gtest_main)
gtest_discover_tests(test_play DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)

add_executable(test_replay ${BR_TESTS}/replay_test.cpp ${BR_TESTS}/output_faults_test.cpp)
target_include_directories(test_replay PRIVATE ${BR_TESTS})
target_link_libraries(test_replay PRIVATE br_replay GTest::gtest_main)
target_compile_definitions(test_replay PRIVATE
  BR_REPLAY_BINARY="$<TARGET_FILE:beatrecall-replay>"
  BR_GAME_BINARY="$<TARGET_FILE:beatrecall>"
  BR_VERSION="${PROJECT_VERSION}"
  BR_GOLDEN_DIR="${BR_TESTS}/golden")
add_dependencies(test_replay beatrecall-replay beatrecall)
gtest_discover_tests(test_replay PROPERTIES LABELS unit)

# Journals of whole sessions: recorded, replayed, cut, foreign.
add_executable(test_journal ${BR_TESTS}/journal_replay_test.cpp)
target_include_directories(test_journal PRIVATE ${BR_TESTS})
target_link_libraries(test_journal PRIVATE br_replay GTest::gtest_main)
target_compile_definitions(test_journal PRIVATE BR_REPLAY_BINARY="$<TARGET_FILE:beatrecall-replay>")
add_dependencies(test_journal beatrecall-replay)
gtest_discover_tests(test_journal PROPERTIES LABELS unit)

find_package(Python3 COMPONENTS Interpreter QUIET)
if(Python3_Interpreter_FOUND)
  add_test(NAME long_game_generators
           COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE}
                   -DREPLAY=$<TARGET_FILE:beatrecall-replay> -DTOOLS=${BR_ROOT}/tools/gen
                   -DWORK=${CMAKE_CURRENT_BINARY_DIR}/long-games-check
                   -P ${BR_TESTS}/long_games_check.cmake)
  set_tests_properties(long_game_generators PROPERTIES LABELS unit)
endif()

# Whole sessions of the real program through the scripted platform.
add_executable(test_session ${BR_TESTS}/session_test.cpp)
target_link_libraries(test_session PRIVATE br_replay GTest::gtest_main)
gtest_discover_tests(test_session PROPERTIES LABELS unit)

if(benchmark_FOUND)
  add_executable(bench_replay ${BR_ROOT}/bench/replay_bench.cpp)
  target_link_libraries(bench_replay PRIVATE br_replay benchmark::benchmark)
  add_executable(bench_journal ${BR_ROOT}/bench/journal_bench.cpp)
  target_include_directories(bench_journal PRIVATE ${BR_TESTS})
  target_link_libraries(bench_journal PRIVATE br_replay benchmark::benchmark)
  # The ten-minute games, written by their generators.
  if(Python3_Interpreter_FOUND)
    set(BR_LONG_GAMES ${CMAKE_CURRENT_BINARY_DIR}/long_games)
    foreach(game long_input_game long_recall_game)
      add_custom_command(OUTPUT ${BR_LONG_GAMES}/${game}.txt
        COMMAND ${CMAKE_COMMAND} -E make_directory ${BR_LONG_GAMES}
        COMMAND ${Python3_EXECUTABLE} ${BR_ROOT}/tools/gen/${game}.py 10 > ${BR_LONG_GAMES}/${game}.txt
        DEPENDS ${BR_ROOT}/tools/gen/${game}.py ${BR_ROOT}/tools/gen/game_script.py
        COMMENT "Writing the ten-minute ${game}")
      list(APPEND BR_LONG_GAME_SCRIPTS ${BR_LONG_GAMES}/${game}.txt)
    endforeach()
    add_custom_target(br_long_games DEPENDS ${BR_LONG_GAME_SCRIPTS})
    add_dependencies(bench_replay br_long_games)
    target_compile_definitions(bench_replay PRIVATE BR_LONG_GAMES_DIR="${BR_LONG_GAMES}")
  endif()
endif()
