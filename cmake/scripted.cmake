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
