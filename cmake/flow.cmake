# The shell, the title screen, the game-over sequence: the flow from title to
# game and back.
add_library(br_flow STATIC
  src/app/shell.cpp
  src/game/start_game.cpp
  src/game/game_over.cpp
  src/render/title_screen.cpp)
target_link_libraries(br_flow PUBLIC br_base br_rules br_play br_store)

include(GoogleTest)
add_executable(test_flow tests/flow_test.cpp)
target_include_directories(test_flow PRIVATE tests)
target_link_libraries(test_flow PRIVATE br_flow GTest::gtest_main)
gtest_discover_tests(test_flow DISCOVERY_MODE PRE_TEST)
