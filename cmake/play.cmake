# The play screen and the play loop: one whole game from its opening wipe to
# the game-over sequence.
add_library(br_play STATIC
  ${BR_SRC}/render/play_screen.cpp
  ${BR_SRC}/game/metronome.cpp
  ${BR_SRC}/game/play_loop.cpp)
target_link_libraries(br_play PUBLIC br_base br_rules br_flow)

include(GoogleTest)
add_executable(test_play
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/play_screen_test.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/play_loop_test.cpp)
target_include_directories(test_play PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(test_play PRIVATE br_play br_scripted GTest::gtest_main)
gtest_discover_tests(test_play DISCOVERY_MODE PRE_TEST)

if(benchmark_FOUND)
  add_executable(bench_play ${CMAKE_CURRENT_SOURCE_DIR}/bench/play_bench.cpp)
  target_include_directories(bench_play PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(bench_play PRIVATE br_play br_canvas benchmark::benchmark)
endif()
