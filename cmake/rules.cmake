# The rules of a game: set-up and random bars, the stage advance with its
# tempo ramp and step tables, and the judgement of presses.
add_library(br_rules STATIC
  ${BR_SRC}/game/setup.cpp
  ${BR_SRC}/game/stage.cpp
  ${BR_SRC}/game/judge.cpp)
target_link_libraries(br_rules PUBLIC br_base)

get_filename_component(BR_RULES_TESTS ${CMAKE_CURRENT_LIST_DIR}/../tests ABSOLUTE)
include(GoogleTest)
add_executable(test_rules
  ${BR_RULES_TESTS}/setup_test.cpp
  ${BR_RULES_TESTS}/stage_test.cpp
  ${BR_RULES_TESTS}/judge_test.cpp)
target_include_directories(test_rules PRIVATE ${BR_RULES_TESTS})
target_link_libraries(test_rules PRIVATE br_rules GTest::gtest_main)
gtest_discover_tests(test_rules)
