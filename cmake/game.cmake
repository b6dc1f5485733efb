# The rules of a game (set-up and random bars, the stage advance with its tempo
# ramp and step tables, the judgement of presses, the metronome), with the
# platform interface and the trace that the whole game sits on.
add_library(br_game STATIC
  ${BR_SRC}/game/setup.cpp
  ${BR_SRC}/game/stage.cpp
  ${BR_SRC}/game/judge.cpp
  ${BR_SRC}/game/metronome.cpp
  ${BR_SRC}/game/trace.cpp
  ${BR_SRC}/game/trace_events.cpp)
target_include_directories(br_game PUBLIC ${BR_SRC})
target_link_libraries(br_game PUBLIC br_sound)

if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_rules
    ${BR_TESTS}/setup_test.cpp
    ${BR_TESTS}/stage_test.cpp
    ${BR_TESTS}/judge_test.cpp)
  target_include_directories(test_rules PRIVATE ${BR_TESTS})
  target_link_libraries(test_rules PRIVATE br_game br_store GTest::gtest_main)
  gtest_discover_tests(test_rules PROPERTIES LABELS unit)
endif()
