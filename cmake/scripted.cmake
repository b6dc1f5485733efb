# The scripted platform, the recording canvas and MIDI output, and the
# headless runner beatrecall-replay.

get_filename_component(BR_SCRIPTED_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

add_library(br_scripted STATIC
  ${BR_SRC}/app/script.cpp
  ${BR_SRC}/app/scripted_platform.cpp
  ${BR_SRC}/render/recording_canvas.cpp
  ${BR_SRC}/sound/recording_midi_output.cpp)
target_link_libraries(br_scripted PUBLIC br_base)

include(GoogleTest)

# The parts of a replay on their own: parser, platform, recorders.
add_executable(test_scripted
  ${BR_SCRIPTED_ROOT}/tests/recording_test.cpp
  ${BR_SCRIPTED_ROOT}/tests/script_test.cpp
  ${BR_SCRIPTED_ROOT}/tests/scripted_platform_test.cpp)
target_include_directories(test_scripted PRIVATE ${BR_SCRIPTED_ROOT}/tests)
target_link_libraries(test_scripted PRIVATE br_scripted GTest::gtest_main)
gtest_discover_tests(test_scripted)

# The runner needs the whole program: the flow from title to game and the
# real canvas, which still draws under the recording one.
if(TARGET br_cairo)
  set(BR_REPLAY_CANVAS br_cairo)
elseif(TARGET br_canvas)
  set(BR_REPLAY_CANVAS br_canvas)
endif()

if(TARGET br_flow AND BR_REPLAY_CANVAS)
  add_library(br_replay STATIC ${BR_SCRIPTED_ROOT}/src/app/replay.cpp)
  target_link_libraries(br_replay PUBLIC br_scripted br_flow ${BR_REPLAY_CANVAS})

  add_executable(beatrecall-replay ${BR_SCRIPTED_ROOT}/src/app/replay_main.cpp)
  target_link_libraries(beatrecall-replay PRIVATE br_replay)
  install(TARGETS beatrecall-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  add_executable(test_replay ${BR_SCRIPTED_ROOT}/tests/replay_test.cpp)
  target_include_directories(test_replay PRIVATE ${BR_SCRIPTED_ROOT}/tests)
  target_link_libraries(test_replay PRIVATE br_replay GTest::gtest_main)
  target_compile_definitions(test_replay PRIVATE
    BR_REPLAY_BINARY="$<TARGET_FILE:beatrecall-replay>"
    BR_GOLDEN_DIR="${BR_SCRIPTED_ROOT}/tests/golden")
  add_dependencies(test_replay beatrecall-replay)
  gtest_discover_tests(test_replay)

  if(benchmark_FOUND)
    add_executable(bench_replay ${BR_SCRIPTED_ROOT}/bench/replay_bench.cpp)
    target_link_libraries(bench_replay PRIVATE br_replay benchmark::benchmark)
  endif()
endif()
