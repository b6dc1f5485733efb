# The texts on the real screens: ink checks on the Cairo canvas, and the
# enlarger that turns replay frames into the README's screenshots
# (tools/gen/make_screens.sh).
if(NOT BUILD_TESTING)
  return()
endif()

add_executable(br_enlarge_png ${BR_ROOT}/tools/build/enlarge_png.cpp)
target_link_libraries(br_enlarge_png PRIVATE PkgConfig::PANGOCAIRO)

include(GoogleTest)
add_executable(test_screens ${BR_TESTS}/screen_ink_test.cpp ${BR_TESTS}/font_fallback_test.cpp
  ${BR_TESTS}/committed_screens_test.cpp ${BR_TESTS}/shown_frames_test.cpp)
target_include_directories(test_screens PRIVATE ${BR_TESTS})
target_link_libraries(test_screens PRIVATE br_replay PkgConfig::PANGOCAIRO GTest::gtest_main)
target_compile_definitions(test_screens PRIVATE
  BR_SCREENS_DIR="${BR_TESTS}/screens"
  BR_REPLAY_BINARY="$<TARGET_FILE:beatrecall-replay>"
  BR_DOCS_SCREENS_DIR="${BR_ROOT}/docs/screens"
  BR_MAKE_SCREENS="${BR_ROOT}/tools/gen/make_screens.sh"
  BR_BUILD_DIR="$<TARGET_FILE_DIR:beatrecall-replay>")
add_dependencies(test_screens beatrecall-replay br_enlarge_png)
gtest_discover_tests(test_screens PROPERTIES LABELS unit)
