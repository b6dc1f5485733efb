# The embedded General MIDI synthesizer behind the default MIDI output.
add_library(br_synth STATIC
  src/sound/fluid_synth.cpp
  src/sound/synth_output.cpp)
target_link_libraries(br_synth PUBLIC br_base PkgConfig::FLUIDSYNTH PRIVATE PkgConfig::SDL2 ${CMAKE_DL_LIBS})

include(GoogleTest)
add_executable(test_synth tests/synth_test.cpp)
target_link_libraries(test_synth PRIVATE br_synth GTest::gtest_main)
gtest_discover_tests(test_synth DISCOVERY_MODE PRE_TEST)

# Prints what the audio device granted, the start-up time and the memory used.
add_executable(synth_report tools/synth_report.cpp)
target_link_libraries(synth_report PRIVATE br_synth)

if(benchmark_FOUND)
  add_executable(bench_synth bench/synth_bench.cpp)
  target_link_libraries(bench_synth PRIVATE br_synth benchmark::benchmark)
endif()
