# The flow from title to game and back: the shell, the title screen, the start
# of a game, the play loop and the game-over sequence. They call each other
# across app/, game/ and render/, so they form one library.
add_library(br_flow STATIC
  ${BR_SRC}/app/shell.cpp
  ${BR_SRC}/render/title_screen.cpp
  ${BR_SRC}/game/start_game.cpp
  ${BR_SRC}/game/play_loop.cpp
  ${BR_SRC}/game/game_over.cpp)
target_link_libraries(br_flow PUBLIC br_game br_render br_store br_sound)

if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_flow ${BR_TESTS}/flow_test.cpp)
  target_include_directories(test_flow PRIVATE ${BR_TESTS})
  target_link_libraries(test_flow PRIVATE br_flow GTest::gtest_main)
  gtest_discover_tests(test_flow DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)
endif()

if(BUILD_TESTING AND benchmark_FOUND)
  add_executable(bench_play ${BR_ROOT}/bench/play_bench.cpp)
  target_include_directories(bench_play PRIVATE ${BR_TESTS})
  target_link_libraries(bench_play PRIVATE br_flow br_cairo br_store benchmark::benchmark)
endif()
