# The real game under Xvfb with real key presses and SDL's disk audio.
if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_e2e ${BR_TESTS}/e2e/game_e2e_test.cpp ${BR_TESTS}/window/xvfb_server.cpp)
  target_include_directories(test_e2e PRIVATE ${BR_TESTS})
  target_link_libraries(test_e2e PRIVATE br_store PkgConfig::PANGOCAIRO GTest::gtest_main)
  target_compile_definitions(test_e2e PRIVATE
    BR_GAME_BINARY="$<TARGET_FILE:beatrecall>"
    BR_REPLAY_BINARY="$<TARGET_FILE:beatrecall-replay>"
    BR_WINDOW_PROBE="$<TARGET_FILE:br_window_probe>")
  add_dependencies(test_e2e beatrecall beatrecall-replay br_window_probe)
  # Real time: a busy machine stretches the frames and the disk driver's audio
  # clock, so these run alone.
  gtest_discover_tests(test_e2e DISCOVERY_MODE PRE_TEST
                       PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE LABELS realtime)
endif()
