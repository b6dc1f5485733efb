# The scripted platform, the recording canvas and MIDI output, and the
# headless runner beatrecall-replay.

add_library(br_scripted STATIC
  ${BR_SRC}/render/recording_canvas.cpp
  ${BR_SRC}/sound/recording_midi_output.cpp)
target_link_libraries(br_scripted PUBLIC br_base)

include(GoogleTest)

add_executable(test_scripted
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/recording_test.cpp)
target_include_directories(test_scripted PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(test_scripted PRIVATE br_scripted GTest::gtest_main)
gtest_discover_tests(test_scripted)
