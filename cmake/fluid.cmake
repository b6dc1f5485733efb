# The embedded General MIDI synthesizer behind the default MIDI output.
find_package(Threads REQUIRED)  # the soundfont loads on a thread of its own
add_library(br_fluid STATIC
  ${BR_SRC}/sound/fluid/fluid_synth.cpp
  ${BR_SRC}/sound/fluid/synth_output.cpp
  ${BR_SRC}/sound/fluid/audio_device.cpp
  ${BR_SRC}/sound/fluid/audio_period.cpp
  ${BR_SRC}/sound/fluid/audio_stream_name.cpp
  ${BR_SRC}/sound/fluid/pulse_server_name.cpp)
target_link_libraries(br_fluid PUBLIC br_sound PkgConfig::FLUIDSYNTH PRIVATE PkgConfig::SDL2 Threads::Threads ${CMAKE_DL_LIBS})

if(BUILD_TESTING)
  include(GoogleTest)
  add_executable(test_synth ${BR_TESTS}/synth_test.cpp)
  target_link_libraries(test_synth PRIVATE br_fluid GTest::gtest_main)
  gtest_discover_tests(test_synth DISCOVERY_MODE PRE_TEST PROPERTIES LABELS unit)

  # Prints what the audio device granted, the start-up time and the memory used.
  add_executable(synth_report ${BR_ROOT}/tools/measure/synth_report.cpp)
  target_link_libraries(synth_report PRIVATE br_fluid)
endif()

if(BUILD_TESTING AND benchmark_FOUND)
  add_executable(bench_synth ${BR_ROOT}/bench/synth_bench.cpp)
  target_link_libraries(bench_synth PRIVATE br_fluid benchmark::benchmark)
endif()
